/*
 * Rebuilds a folder's index of MIME type handlers with an external tool, and looks up in that
 * index whether a desktop entry is listed for a type. The lookup reads the index file alone, so an
 * entry added since the last rebuild is not found.
 */
#include "platform/linux/UpdateDesktopDatabase.h"

#include "core/StoredFile.h"

#include <QProcess>
#include <QStandardPaths>

namespace scrivlet {
namespace {

// An index lists every handler of the folder; a few hundred kilobytes even for a full system.
constexpr qint64 largestIndexSize = 16 * 1024 * 1024;
constexpr int toolTimeoutMs = 10000;

} // namespace

bool UpdateDesktopDatabase::refresh(const QString& applicationsFolder)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (tool.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool, {QStringLiteral("-q"), applicationsFolder});
    // False also when the tool could not be started. A killed process is waited for, so that it
    // has ended before `process` is destroyed.
    if (!process.waitForFinished(toolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool UpdateDesktopDatabase::lists(
    const QString& applicationsFolder, const QString& mimeType, const QString& entryFileName)
{
    const StoredFileContents index
        = readStoredFile(applicationsFolder + QStringLiteral("/mimeinfo.cache"), largestIndexSize);
    if (index.kind != StoredFileContents::Kind::Read)
        return false;
    // The "=" keeps a type from matching a longer one that begins alike. In
    // "text/plain=a.desktop;b.desktop;" the rest is split at the semicolons and whole names are
    // compared.
    const QByteArray key = mimeType.toUtf8() + '=';
    for (const QByteArray& line : index.bytes.split('\n')) {
        if (line.startsWith(key) && line.mid(key.size()).split(';').contains(entryFileName.toUtf8()))
            return true;
    }
    return false;
}

HandlerIndex& HandlerIndex::system()
{
    static UpdateDesktopDatabase index;
    return index;
}

} // namespace scrivlet
