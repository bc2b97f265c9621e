/*
 * Opens links and folders with the desktop's handlers and asks the file manager over D-Bus to show
 * files. Revealing returns at once; the reply arrives later through the event loop, and an error
 * reply makes it open the containing folders instead. For links and folders the result says
 * whether the request was accepted.
 */
#include "platform/linux/FreedesktopOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace scrivlet {
namespace {

// The D-Bus interface has the same name as the service, so this constant fills both places in the
// call.
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

bool openLocalFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace

bool FreedesktopOpener::openUrl(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

void FreedesktopOpener::revealFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString& path : paths)
        uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));

    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, fileManagerPath, fileManagerService, QStringLiteral("ShowItems"));
    call << uris << QString();
    // The bus may start a file manager for this call, which takes a while: never wait for it here.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    const QStringList folders = foldersHolding(paths);
    // The watcher has no parent and frees itself here. The folders are captured by value and
    // nothing of the opener is, because this runs after revealFiles has returned.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folders](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (!done->isError())
            return;
        for (const QString& folder : folders)
            openLocalFolder(folder);
    });
}

bool FreedesktopOpener::openFolder(const QString& path)
{
    return openLocalFolder(path);
}

} // namespace scrivlet
