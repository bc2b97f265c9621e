#pragma once

#include <QString>

namespace scrivlet {

// Where Scrivlet keeps its files: settings under $XDG_CONFIG_HOME/Scrivlet, larger data (history,
// memory, the key file, models) under $XDG_DATA_HOME/Scrivlet. Both are created owner-only (0700)
// when first asked for; an existing folder keeps its mode.
namespace ProductFolders {

QString configFolder();
QString dataFolder();

// Creates `path` and any missing parents with mode 0700. Returns false when it cannot.
bool ensurePrivateFolder(const QString& path);

} // namespace ProductFolders
} // namespace scrivlet
