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

    bool operator==(const FileWriteError&) const = default;
};

// Replaces the file at `path` with `contents` so that a reader sees either the old file or the new
// one, never a mix. The new file is created with `mode` from its first byte (no moment of wider
// access), flushed to disk and renamed over the old one; on any failure the old file is untouched.
std::optional<FileWriteError> writeFileAtomically(const QString& path, const QByteArray& contents, mode_t mode = 0600);

} // namespace scrivlet
