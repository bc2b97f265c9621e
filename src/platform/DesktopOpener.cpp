/*
 * Works out parent folders and provides the process-wide opener.
 */
#include "platform/DesktopOpener.h"

#include "platform/linux/FreedesktopOpener.h"

#include <QFileInfo>

namespace scrivlet {

QStringList foldersHolding(const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        // Keeps the first occurrence: /a/x, /b/y and /a/z give /a, then /b.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

DesktopOpener& DesktopOpener::system()
{
    static FreedesktopOpener opener;
    return opener;
}

} // namespace scrivlet
