// Files of the system the program reads: the mount table, os-release and the DMI names (for the
// support message), and an application's desktop entry. The first byte picks the reader.
#include "FuzzInput.h"

#include "platform/MountTable.h"
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/LinuxSystemIdentity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::ensureApplication();
    fuzz::Input input(data, size);
    const quint8 choice = input.takeChoice();
    switch (choice % 4) {
    case 0:
        parseMountInfo(input.rest().toByteArray());
        break;
    case 1: {
        const LinuxSystemIdentity identity({fuzz::fileWith(QStringLiteral("os-release"), input.rest())},
            fuzz::privateFolder(), QStringLiteral("6.1.0"));
        identity.osVersion();
        break;
    }
    case 2: {
        fuzz::fileWith(QStringLiteral("sys_vendor"), input.rest());
        fuzz::fileWith(QStringLiteral("product_name"), input.rest().sliced(input.rest().size() / 2));
        const LinuxSystemIdentity identity({}, fuzz::privateFolder(), QStringLiteral("6.1.0"));
        identity.hardwareModel();
        break;
    }
    default: {
        static const QString locales[] = {QStringLiteral("de_DE"), QStringLiteral("pt_BR"), QStringLiteral("C")};
        DesktopEntryIndex::readFile(fuzz::fileWith(QStringLiteral("app.desktop"), input.rest()), QStringLiteral("app"),
            locales[(choice / 4) % std::size(locales)]);
        break;
    }
    }
    return 0;
}
