#pragma once

#include <QString>

namespace scrivlet {

class UserDefaults;

// A store whose stored value could not be read falls back to its built-in default, and its next
// save would overwrite what the user had. Before that save it copies the value, whatever its
// type, to "<key>.unreadable-<UTC time>", where the user (or a later version) can still find it.
// Returns the new key, or an empty string when nothing is stored under `key`.
QString keepUnreadableValueAside(UserDefaults& defaults, const QString& key);

} // namespace scrivlet
