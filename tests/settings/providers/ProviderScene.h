#pragma once

#include "core/UserDefaults.h"
#include "engines/ProviderCatalog.h"
#include "engines/ProviderStore.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeApplicationDirectory.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeSleepInhibitor.h"
#include "platform/fake/FakeSystemResources.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"

#include <QTemporaryDir>

#include <memory>

namespace scrivlet::test {

// An application state in a temporary folder whose provider catalog sends the listed providers to
// the tests' own servers, and whose model catalog is the one given.
struct ProviderScene
{
    explicit ProviderScene(const QMap<QString, QString>& baseURLs = {}, QList<LocalModelInfo> models = {})
        : clock(QDateTime(QDate(2026, 3, 10), QTime(14, 0)))
    {
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
        QList<ProviderDefinition> catalog = providerCatalog();
        for (ProviderDefinition& definition : catalog) {
            if (baseURLs.contains(definition.id))
                definition.defaultBaseURL = baseURLs.value(definition.id);
        }
        AppStateLocations locations = testing::appStateLocationsIn(QDir(folder.path()));
        locations.applications = &applications;
        locations.providerCatalog = catalog;
        locations.modelCatalog = models;
        locations.sleepInhibitor = &inhibitor;
        locations.systemResources = &resources;
        state = std::make_unique<AppState>(*defaults, locations, clock, accessibility);
    }

    ProviderStore& providers() { return state->providers(); }
    QString keyFile() const { return folder.filePath(QStringLiteral("provider-keys")); }

    QTemporaryDir folder;
    FakeClock clock;
    FakeAccessibility accessibility;
    FakeApplicationDirectory applications;
    FakeSleepInhibitor inhibitor;
    FakeSystemResources resources;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> state;
};

} // namespace scrivlet::test
