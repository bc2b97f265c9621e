#pragma once

#include "shell/SchemeHandlerEntry.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivlet {

// Whether a desktop entry is an installed copy's (`make install`, the Debian package, an app
// folder): its [Desktop Entry] group has X-Scrivlet-Version. The entries this program writes for
// itself have none.
bool isInstalledEntry(const QByteArray& entry);

// What the Exec= line of a desktop entry's [Desktop Entry] group starts: its first argument as a
// desktop-entry reader gets it (string escapes and quoting undone, "%%" read as "%"); none when the
// group has no Exec= line.
std::optional<QString> entryProgram(const QByteArray& entry);

// Whether `path` is a program file that can be started.
bool isStartableProgram(const QString& path);

// The program of the copy installed for the desktop: what the first installed copy's entry with
// our id in `places` (the user's folder first) starts, when that is a program file; none when no
// installed copy is there.
std::optional<QString> installedProgram(const DesktopEntryPlaces& places);

} // namespace scrivlet
