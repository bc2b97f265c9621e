#pragma once

#include "shell/AppStateLocations.h"

#include <QDir>

namespace scrivlet::testing {

// Where an application state keeps its files when every one of them lives in `folder` (a
// temporary folder of a test or benchmark), so nothing touches the user's own.
inline AppStateLocations appStateLocationsIn(const QDir& folder)
{
    AppStateLocations locations;
    locations.keyFilePath = folder.filePath(QStringLiteral("provider-keys"));
    locations.historyFilePath = folder.filePath(QStringLiteral("recent-fixes.json"));
    locations.modelsDirectory = folder.filePath(QStringLiteral("Models"));
    locations.memoryFilePath = folder.filePath(QStringLiteral("memory.json"));
    return locations;
}

} // namespace scrivlet::testing
