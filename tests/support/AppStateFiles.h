#pragma once

#include "platform/fake/FakeAccessibilitySettings.h"
#include "shell/AppStateLocations.h"

#include <QDir>

namespace scrivlet::testing {

// The desktop's accessibility settings as tests see them: never the machine's own settings
// program. A test that counts the openings gives the state a fake of its own.
inline FakeAccessibilitySettings& sharedFakeAccessibilitySettings()
{
    static FakeAccessibilitySettings settings;
    return settings;
}

// Where an application state keeps its files when every one of them lives in `folder` (a
// temporary folder of a test or benchmark), so nothing touches the user's own.
inline AppStateLocations appStateLocationsIn(const QDir& folder)
{
    AppStateLocations locations;
    locations.accessibilitySettings = &sharedFakeAccessibilitySettings();
    locations.keyFilePath = folder.filePath(QStringLiteral("provider-keys"));
    locations.historyFilePath = folder.filePath(QStringLiteral("recent-fixes.json"));
    locations.modelsDirectory = folder.filePath(QStringLiteral("Models"));
    locations.memoryFilePath = folder.filePath(QStringLiteral("memory.json"));
    return locations;
}

} // namespace scrivlet::testing
