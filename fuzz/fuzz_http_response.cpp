// A server's answer as the HTTP client decodes it, in pieces of any size, with or without a body.
#include "FuzzInput.h"

#include "model/HttpResponseDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::Input input(data, size);
    const quint8 choice = input.takeChoice();
    const QByteArrayView bytes = input.rest();
    HttpResponseDecoder decoder(choice & 0x80);
    QByteArray body;
    const qsizetype piece = (choice & 0x7f) + 1;
    for (qsizetype start = 0; start < bytes.size(); start += piece) {
        decoder.append(bytes.sliced(start, std::min(piece, bytes.size() - start)), body);
        if (decoder.state() == HttpResponseDecoder::State::Malformed)
            break;
        // The body is taken as it comes, the way the client hands it on.
        body.clear();
    }
    decoder.finishInput();
    decoder.header("Content-Type");
    return 0;
}
