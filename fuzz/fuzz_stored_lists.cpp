// The memory file and the recent-fixes file, as their stores open them.
#include "FuzzInput.h"

#include "memory/HistoryStore.h"
#include "memory/MemoryStore.h"
#include "platform/Clock.h"

namespace {

class FixedClock final : public scrivlet::Clock
{
public:
    // A fixed time makes the same input give the same run, so a crash that was found can be
    // replayed.
    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::ensureApplication();
    fuzz::Input input(data, size);
    const quint8 choice = input.takeChoice();
    const FixedClock clock;
    // An odd first byte picks the recent fixes, an even one the memories. The stores read from a
    // path, so the bytes go through a file in the private folder, replaced for each input.
    if (choice & 1) {
        const HistoryStore history(fuzz::fileWith(QStringLiteral("recent-fixes.json"), input.rest()), clock);
        for (const FixRecord& record : history.records())
            writeFixRecord(record);
    } else {
        const MemoryStore memory(fuzz::fileWith(QStringLiteral("memory.json"), input.rest()), nullptr, clock);
        for (const MemoryItem& item : memory.items())
            writeMemoryItem(item);
    }
    return 0;
}
