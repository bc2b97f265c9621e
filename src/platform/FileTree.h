#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

// Copies a file or a folder with everything in it to `to` (which must not exist yet), keeping
// modes and copying symbolic links as links. Anything else (a device, a pipe, a socket) stops the
// copy. The error, for the user, or none.
std::optional<QString> copyFileTree(const QString& from, const QString& to);

// Removes a file or a folder with everything in it; links are removed, never followed.
void removeFileTree(const QString& path);

// Moves a file or folder to the user's trash (the XDG trash, with its .trashinfo). The error, for
// the user, or none.
std::optional<QString> moveToTrash(const QString& path);

} // namespace scrivlet
