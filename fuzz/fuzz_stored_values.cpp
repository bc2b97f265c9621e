// The JSON forms of stored values: writing actions, shortcuts, engine choices, provider settings,
// catalog rows, memories and recent fixes. What reads back is written again and must read the same.
#include "FuzzInput.h"

#include "engines/LocalModelCatalog.h"
#include "engines/ProviderConfig.h"
#include "memory/FixRecord.h"
#include "memory/MemoryItem.h"
#include "model/EngineChoice.h"
#include "model/KeyCombo.h"
#include "model/StoredJson.h"
#include "model/WritingAction.h"

#include <QDateTime>

#include <cstdlib>

namespace {

using namespace scrivlet;

// Text that does not read is an ordinary outcome and ends the check. The two values are compared,
// not their JSON, so the written form may differ from the input as long as it reads back equal.
// The abort makes the fuzzer record a mismatch as a crash.
template <typename Value> void roundTrip(const OrderedJson& json)
{
    const auto value = Value::fromJson(json);
    if (!value)
        return;
    const auto again = Value::fromJson(value->toJson());
    if (!again || !(*again == *value))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const quint8 choice = input.takeChoice();
    const std::optional<OrderedJson> json = parseStoredJson(input.rest().toByteArray());
    if (!json)
        return 0;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // The remainder spreads all byte values over the seven readers: a first byte of 9 gives 2, an
    // engine choice.
    switch (choice % 7) {
    case 0:
        roundTrip<WritingAction>(*json);
        break;
    case 1:
        roundTrip<KeyCombo>(*json);
        break;
    case 2:
        roundTrip<EngineChoice>(*json);
        break;
    case 3:
        roundTrip<ProviderConfig>(*json);
        break;
    case 4:
        roundTrip<LocalModelInfo>(*json);
        break;
    case 5:
        // Dumping and parsing again turns the OrderedJson into the plain `nlohmann::json` passed
        // to this reader and the next.
        readMemoryItem(nlohmann::json::parse(json->dump()), now);
        break;
    case 6:
        readFixRecord(nlohmann::json::parse(json->dump()));
        break;
    }
    return 0;
}
