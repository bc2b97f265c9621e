#pragma once

#include "core/AtomicFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace scrivlet {

// What reading one of our stored files found.
struct StoredFileContents
{
    enum class Kind {
        Missing, // nothing at the path: a first start
        Read, // a regular file of at most the allowed size; `bytes` holds it
        Unreadable, // anything else: another kind of file, too large, or no permission to read it
    };
    Kind kind = Kind::Missing;
    QByteArray bytes;
};

// Reads the file at `path` only when it is a regular file of at most `largestSize` bytes. The file
// is opened without blocking and checked before a byte is read, so a FIFO, a device (a link to
// /dev/zero) or a huge file neither hangs nor fills the memory: each reads as unreadable.
StoredFileContents readStoredFile(const QString& path, qint64 largestSize);

// "<name>.unreadable-<UTC time>", followed by "-2", "-3"… while `taken` says the name is in use: where
// a store keeps what it could not read, so the user (or a later version) can still find it.
QString unreadableName(const QString& name, const QDateTime& now, const std::function<bool(const QString&)>& taken);

// Renames the file at `path` to its unreadable name beside it (a link is renamed, not followed).
// Returns the new path, or an empty string when there was nothing to rename or it could not be.
QString setUnreadableFileAside(const QString& path, const QDateTime& now);

// Removes every copy that setUnreadableFileAside kept of the file at `path` ("<name>.unreadable-…"
// beside it; a link is removed, not followed), as a store does when the user clears it. A folder of
// that name is left: it never held the store's data. The first copy that could not be removed
// comes back, after the others have been tried.
std::optional<FileWriteError> removeSetAsideCopies(const QString& path);

// Deletes a stored file (a link itself, not what it points to); one that is not there is no error.
std::optional<FileWriteError> removeStoredFile(const QString& path);

} // namespace scrivlet
