#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace scrivlet {

// Hands links, files and folders to the programs the user chose for them: the browser for a web
// page, the file manager for a folder.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;

    // Opens the link with the program registered for its scheme; false when none took it.
    virtual bool openUrl(const QUrl& url) = 0;

    // Shows the files selected in the file manager. Without a file manager that can select items,
    // opens the folders that hold them instead. Returns at once; the file manager answers later.
    virtual void revealFiles(const QStringList& paths) = 0;

    // Opens the folder in the file manager; false when nothing took it.
    virtual bool openFolder(const QString& path) = 0;

    // The desktop's own, made on first use.
    static DesktopOpener& system();
};

// The folders that hold the files, each once, in the order of the files.
QStringList foldersHolding(const QStringList& paths);

} // namespace scrivlet
