#pragma once

#include "core/ServiceEndpoints.h"
#include "engines/LocalModelCatalog.h"
#include "engines/ProviderDefinition.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace scrivlet {

class AccessibilitySettings;
class AlertPresenter;
class ApplicationDirectory;
class DesktopOpener;
class MemorySemantics;
class SleepInhibitor;
class SystemSleep;
class SystemResources;

// Where the application state's stores keep their files, and the services they use besides; none
// everywhere is the program's own (the product's folders, the desktop's applications, the shared
// memory scorer). Tests point every file into a temporary folder.
struct AppStateLocations
{
    // The encrypted provider-key file; none: the product's own.
    std::optional<QString> keyFilePath;
    std::optional<QString> historyFilePath;
    std::optional<QString> modelsDirectory;
    std::optional<QString> memoryFilePath;

    // The installed and running applications the app rules list; null: the desktop's.
    ApplicationDirectory* applications = nullptr;
    // The memory scorer; null: ranking by words alone. AppState::shared() gives the program's.
    MemorySemantics* memorySemantics = nullptr;

    // The downloadable models and the providers; none: the built-in catalogs. Tests put the
    // downloads and the servers on their own loopback servers.
    std::optional<QList<LocalModelInfo>> modelCatalog;
    std::optional<QList<ProviderDefinition>> providerCatalog;
    // What keeps the computer awake while a model downloads, and what tells the computer's memory
    // and free space; null: the system's.
    SleepInhibitor* sleepInhibitor = nullptr;
    SystemResources* systemResources = nullptr;
    // The desktop's accessibility settings the permission monitor opens; null: the desktop's own.
    AccessibilitySettings* accessibilitySettings = nullptr;
    // What tells that the computer woke from suspend (a pause ends by the wall clock); null: the
    // system's.
    SystemSleep* systemSleep = nullptr;
    // Where the update checker asks for new versions, and where its alerts and its download link
    // go; none and null: the program's (ServiceEndpoints::current, the standard alerts, the
    // desktop's opener). Tests answer from loopback servers and keep the alerts open.
    std::function<ServiceEndpoints()> updateEndpoints;
    AlertPresenter* updateAlerts = nullptr;
    DesktopOpener* updateOpener = nullptr;
};

} // namespace scrivlet
