// A "scrivlet:" link as the desktop hands it over; with the first byte odd, the bytes follow the
// scheme so the host and path readers are reached at once.
#include "FuzzInput.h"

#include "shell/SchemeLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::Input input(data, size);
    const quint8 choice = input.takeChoice();
    QString link = QString::fromUtf8(input.rest());
    if (choice & 1)
        link.prepend(QStringLiteral("scrivlet:"));
    parseSchemeLink(link);
    return 0;
}
