#pragma once

#include "core/UserDefaults.h"
#include "engines/LocalModelCatalog.h"
#include "engines/ProviderStore.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeApplicationDirectory.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeSystemSleep.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace scrivlet::test {

// An application state whose stores all live in one temporary folder, on a fake clock and fake
// desktop services.
struct AppStateFixture
{
    explicit AppStateFixture(QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(14, 0)))
        : clock(std::move(now))
    {
        reopenDefaults();
    }

    QString file(const QString& name) const { return folder.filePath(name); }

    // A new store object on the same settings file, as after a restart.
    void reopenDefaults()
    {
        state.reset();
        defaults = std::make_unique<UserDefaults>(file(QStringLiteral("defaults.json")));
    }

    AppState& open()
    {
        state.reset();
        AppStateLocations locations = testing::appStateLocationsIn(QDir(folder.path()));
        locations.applications = &applications;
        locations.systemSleep = &sleep;
        state = std::make_unique<AppState>(*defaults, locations, clock, accessibility);
        return *state;
    }

    // A GGUF-named file outside the models folder, for adding as a model from disk.
    QString modelFile(const QString& fileName)
    {
        const QString path = file(fileName);
        QFile model(path);
        if (model.open(QIODevice::WriteOnly))
            model.write("GGUF");
        return path;
    }

    // Installs a catalog model's file in the models folder, as a finished download: empty, or a
    // copy of `content` (a real model file) when given.
    void installCatalogModel(const QString& id, const QString& content = QString())
    {
        const QString models = file(QStringLiteral("Models"));
        QDir().mkpath(models);
        for (const LocalModelInfo& model : LocalModelInfo::catalog()) {
            if (model.id != id)
                continue;
            const QString path = models + QLatin1Char('/') + model.fileName;
            if (!content.isEmpty()) {
                QFile::copy(content, path);
                continue;
            }
            QFile installed(path);
            installed.open(QIODevice::WriteOnly);
        }
    }

    // A user-added API at `baseURL` serving `model`; it needs no key, so it is ready.
    static QString addCustomProvider(AppState& state, const QString& baseURL, const QString& model)
    {
        const QString id = state.providers().addCustomProvider();
        ProviderConfig config = state.providers().config(id);
        config.baseURL = baseURL;
        config.model = model;
        state.providers().update(config);
        return id;
    }

    QTemporaryDir folder;
    FakeClock clock;
    FakeAccessibility accessibility;
    FakeApplicationDirectory applications;
    FakeSystemSleep sleep;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> state;
};

} // namespace scrivlet::test
