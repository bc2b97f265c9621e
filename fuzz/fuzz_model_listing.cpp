// A provider's model listing, in each of the three forms.
#include "FuzzInput.h"

#include "engines/ModelListing.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::Input input(data, size);
    // The choice byte comes off first, so `rest()` below holds only the listing.
    const quint8 choice = input.takeChoice();
    const ListingProvider provider(
        choice & 4 ? QStringLiteral("openrouter") : QStringLiteral("groq"), QStringLiteral("Fuzz"), false, false);
    // The four entries cover each value of `choice & 3`, so the index stays in range. A first byte
    // of 6 gives entry 2, Compatible, and its bit 4 picks "openrouter".
    const ListingDialect dialect = std::array {ListingDialect::Anthropic, ListingDialect::Ollama,
        ListingDialect::Compatible, ListingDialect::Compatible}[choice & 3];
    for (const RemoteModel& model : readModelListing(dialect, provider, input.rest()))
        model.priceText();
    return 0;
}
