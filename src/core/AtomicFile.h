#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace scrivlet {

// Why a file could not be replaced. The message is meant for the user and names the file.
struct FileWriteError
{
    enum class Kind { CannotCreate, CannotWrite, CannotReplace };
    Kind kind;
    QString message;

    // "Could not <verb> “<path>”: <the system's words for errno>."
    static FileWriteError fromErrno(Kind kind, const QString& verb, const QString& path, int error);

    bool operator==(const FileWriteError&) const = default;
};

// Replaces the file at `path` with `contents` so that a reader sees either the old file or the new
// one, never a mix. The new file is created with `mode` from its first byte (no moment of wider
// access), flushed to disk and renamed over the old one; on any failure the old file is untouched.
std::optional<FileWriteError> writeFileAtomically(const QString& path, const QByteArray& contents, mode_t mode = 0600);

// Removes the temporary files that writes of `path` left behind when the program was killed between
// creating and renaming one (".<name>.<16 hex digits>.tmp" beside it). Call it when the store opens,
// before any write of its own can be under way.
void removeStaleTemporaryFiles(const QString& path);

} // namespace scrivlet
