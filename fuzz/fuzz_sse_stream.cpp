// A streamed reply body: cut into lines at any split, each line read by both dialects' readers.
#include "FuzzInput.h"

#include "engines/AnthropicEngine.h"
#include "engines/OpenAICompatibleEngine.h"
#include "model/SSEParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::Input input(data, size);
    const quint8 split = input.takeChoice();
    const QByteArrayView body = input.rest();
    // Both readers get the same body, whatever the first byte says; that byte sets only the size
    // of the pieces.
    const std::unique_ptr<CloudReplyReader> readers[] {
        makeChatCompletionReader(QStringLiteral("Fuzz")), makeMessagesReader()};
    for (const std::unique_ptr<CloudReplyReader>& reader : readers) {
        // Made anew for each reader, so that no half line or event left by the first pass reaches
        // the second.
        SSELineSplitter lines;
        SSEParser events;
        // From 1 to 256 bytes: the sum is an int, so 255 does not wrap to 0 and the loop moves on
        // each time.
        const qsizetype piece = split + 1;
        for (qsizetype start = 0; start <= body.size(); start += piece) {
            if (start < body.size())
                lines.append(body.sliced(start, std::min(piece, body.size() - start)));
            else
                lines.finish();
            while (const std::optional<QByteArrayView> line = lines.nextLine()) {
                events.feed(*line);
                if (reader->takeLine(*line).stop)
                    break;
            }
        }
        reader->endOfReply();
    }
    return 0;
}
