/*
 * Replaces a file by writing a hidden temporary sibling, flushing it, renaming it over the target
 * and then syncing the folder. The temporary file sits in the target's own folder because a rename
 * is atomic only within one file system. Its name follows a pattern that the cleanup function
 * matches again, so the two must change together. Failures come back as values built from errno.
 */
#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivlet {
namespace {

// A single write may take only part of the buffer: of 10 bytes with 4 accepted, the pointer moves
// on by 4 and 6 remain. Empty contents succeed without a call. On false, errno still holds the
// cause.
bool writeAll(int descriptor, const QByteArray& contents)
{
    const char* data = contents.constData();
    qsizetype remaining = contents.size();
    while (remaining > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(remaining));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        remaining -= written;
    }
    return true;
}

// Flushes the folder's entry, without which a power cut could undo the rename. It is best effort:
// the new file is already in place, so a failure is not reported.
void syncFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

QString temporaryPath(const QFileInfo& target)
{
    // The number is zero-padded to 16 hex digits (255 ends in "00ff"), the fixed width the cleanup
    // pattern requires.
    return QStringLiteral("%1/.%2.%3.tmp")
        .arg(target.absolutePath(), target.fileName())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace

FileWriteError FileWriteError::fromErrno(Kind kind, const QString& verb, const QString& path, int error)
{
    return {
        kind, QStringLiteral("Could not %1 “%2”: %3.").arg(verb, path, QString::fromLocal8Bit(std::strerror(error)))};
}

void removeStaleTemporaryFiles(const QString& path)
{
    const QFileInfo target(path);
    // The name is escaped so that its dots match only dots.
    const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.%1\\.[0-9a-f]{16}\\.tmp").arg(QRegularExpression::escape(target.fileName()))));
    const QDir folder = target.absoluteDir();
    for (const QString& name :
        folder.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (ours.match(name).hasMatch())
            ::unlink(QFile::encodeName(folder.filePath(name)).constData());
    }
}

std::optional<FileWriteError> writeFileAtomically(const QString& path, const QByteArray& contents, mode_t mode)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QByteArray temporaryName = QFile::encodeName(temporaryPath(target));

    // O_EXCL with the final mode: the file never exists with wider access, whatever the umask
    // would have allowed, and a stale file of the same name is never reused.
    const int descriptor = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0)
        return FileWriteError::fromErrno(FileWriteError::Kind::CannotCreate, QStringLiteral("create"), path, errno);
    // The umask may have narrowed the mode further; a narrower file is still what was asked.
    ::fchmod(descriptor, mode);

    const bool written = writeAll(descriptor, contents) && ::fsync(descriptor) == 0;
    // Saved at once, since close and unlink may overwrite errno.
    const int writeError = errno;
    ::close(descriptor);
    if (!written) {
        ::unlink(temporaryName.constData());
        return FileWriteError::fromErrno(FileWriteError::Kind::CannotWrite, QStringLiteral("write"), path, writeError);
    }
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporaryName.constData());
        return FileWriteError::fromErrno(
            FileWriteError::Kind::CannotReplace, QStringLiteral("replace"), path, renameError);
    }
    syncFolder(folder);
    return std::nullopt;
}

} // namespace scrivlet
