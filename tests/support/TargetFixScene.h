#pragma once

// The fix pipeline as the program puts it together on the desktop (DesktopFixPipeline), over the
// Qt text target and a model on loopback that answers every fix with `reply`: memories and sounds
// off, the model the default.
#include "core/UserDefaults.h"
#include "model/Preferences.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/AppStateFixture.h"
#include "support/DesktopDriving.h"
#include "support/LoopbackHttpServer.h"
#include "support/SettingsFiles.h"

#include <QTemporaryDir>

#include <memory>

namespace scrivlet::test {

struct TargetFixScene
{
    // Starts the target (`program`) and the pipeline; what went wrong, else nothing.
    QString start(const QString& program, const QString& reply, int timeout = 30000)
    {
        if (!switchAccessibilityOn(timeout))
            return QStringLiteral("the accessibility bus did not come on");
        if (!target.start(program))
            return QStringLiteral("the text target did not start");
        model.respondWith(LoopbackResponse::chatReply(reply));
        defaults = std::make_unique<UserDefaults>(settingsFiles.freshPath());
        state = std::make_unique<AppState>(*defaults, scrivlet::testing::appStateLocationsIn(QDir(folder.path())),
            systemClock(), Desktop::system().accessibility);
        state->prefs().setUseMemory(false);
        state->prefs().setPlaySound(false);
        const QString provider
            = AppStateFixture::addCustomProvider(*state, model.baseUrl() + QStringLiteral("/v1"), "exact");
        state->prefs().setDefaultEngine(EngineChoice::provider(provider, QString()));
        if (!pipeline.start(*state, feedback))
            return QStringLiteral("the fix shortcuts could not be registered");
        return {};
    }

    // What the user sees of the run: the field, the preview, the last toast.
    QString shown()
    {
        return QStringLiteral("the field reads “%1”, the preview is %2, the palette is %3, the last toast: “%4”")
            .arg(target.text(QStringLiteral("line")).value_or(QStringLiteral("(unreadable)")),
                pipeline.panels->isPreviewVisible() ? QStringLiteral("open") : QStringLiteral("closed"),
                pipeline.panels->isPaletteVisible() ? QStringLiteral("open") : QStringLiteral("closed"), feedback.last);
    }

    TextTargetApp target;
    scrivlet::testing::SettingsFiles settingsFiles;
    QTemporaryDir folder;
    LoopbackHttpServer model;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> state;
    WatchedFeedback feedback;
    DesktopFixPipeline pipeline;
};

} // namespace scrivlet::test
