#pragma once

// The settings window's surroundings, made up: an application state on temporary files (its update
// checker asking `updateEndpoints`, nothing listening there unless a test says so, its alerts
// kept open in `updateAlerts`), the fix
// coordinator over a fake desktop (its global shortcuts scripted, nothing grabbed for real), a
// navigation of its own (the other windows only recorded), scripted confirmations and app
// choices, a beep that only counts, an autostart entry that only records, and the window's context over
// all of them.
#include "core/UserDefaults.h"
#include "fix/CoordinatorScene.h"
#include "fix/FixCoordinator.h"
#include "fix/HotKeyCenter.h"
#include "platform/fake/FakeAccessibilitySettings.h"
#include "platform/fake/FakeDesktopOpener.h"
#include "settings/behaviour/AppChooser.h"
#include "settings/common/SettingsContext.h"
#include "shell/AppState.h"
#include "shell/SettingsNavigation.h"
#include "shell/ShortcutRecording.h"
#include "shell/WindowOpener.h"
#include "support/AppStateFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingAlerts.h"
#include "support/ScriptedConfirmations.h"
#include "support/SettingsFiles.h"
#include "ui/Themed.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace scrivlet::testing {

// An app chooser that answers at once: the user picks the offered apps whose ids `picks` names
// (nothing is added while `cancels`).
struct ScriptedAppChooser final : AppChooser
{
    void choose(QWidget*, const QList<InstalledApplication>& applications, Chosen onChosen) override
    {
        offered = applications;
        if (cancels)
            return;
        QList<InstalledApplication> chosen;
        for (const InstalledApplication& application : applications) {
            if (picks.contains(application.desktopEntryId))
                chosen.append(application);
        }
        onChosen(chosen);
    }

    QStringList picks;
    bool cancels = false;
    QList<InstalledApplication> offered;
};

// The program's windows, recorded: the settings window's navigation is real, the rest is only
// written down.
struct RecordingWindows final : WindowOpener
{
    SettingsNavigation& navigation() override { return settings; }
    void showSettings(std::optional<SettingsPane> pane) override
    {
        settingsShown.append(pane);
        if (pane)
            settings.setPane(*pane);
    }

    void showHistory() override { shown.append(QStringLiteral("history")); }
    void showSupport() override { shown.append(QStringLiteral("support")); }
    void showOnboarding() override { shown.append(QStringLiteral("onboarding")); }
    void showAbout() override { shown.append(QStringLiteral("about")); }
    void closeWindow(const QString& id) override { closed.append(id); }
    void leaveOnboarding() override
    {
        closed.append(QStringLiteral("onboarding"));
        ++onboardingLeft;
    }

    SettingsNavigation settings;
    QList<std::optional<SettingsPane>> settingsShown;
    // The other windows shown and closed, by id.
    QStringList shown;
    QStringList closed;
    // How often the welcome guide was closed without being finished (also in `closed`).
    int onboardingLeft = 0;
};

// An autostart entry that answers from a script.
struct ScriptedAutostart
{
    bool enabled = false;
    // The next change fails with this (and changes nothing).
    std::optional<AutostartError> failure;
    QList<bool> requests;

    AutostartAccess access()
    {
        return AutostartAccess {
            .isEnabled = [this] { return enabled; },
            .setEnabled = [this](bool wanted) -> std::optional<AutostartError> {
                requests.append(wanted);
                if (failure)
                    return failure;
                enabled = wanted;
                return std::nullopt;
            },
        };
    }
};

struct SettingsScene
{
    // Changes the state's files and services before it is made (catalogs on the tests' servers,
    // fake memory and disk).
    std::function<void(AppStateLocations&)> adjustLocations;
    SettingsFiles settingsFiles;
    QTemporaryDir folder;
    UserDefaults defaults {settingsFiles.freshPath()};
    FakeClock clock {QDateTime(QDate(2026, 3, 10), QTime(14, 0))};
    FakeDesktop fake;
    FakeApplicationDirectory applications;
    test::RecordingAlerts updateAlerts;
    FakeDesktopOpener updateOpener;
    ServiceEndpoints updateEndpoints {unanswered(), unanswered(), QStringLiteral("2.4"), QStringLiteral("1")};
    FakeAccessibilitySettings accessibilitySettings;
    AppState state {defaults, locations(), clock, fake.accessibility};
    TextBridge bridge {fake.desktop()};
    HotKeyCenter hotKeys {fake.shortcuts};
    RecordingFeedback feedback;
    RecordingPanels panels;
    FakeEventSounds sounds;
    FakeSleepInhibitor sleepInhibitor;
    FixCoordinator coordinator {
        FixCoordinator::Services {state, bridge, fake.workspace, fake.clipboard, hotKeys, feedback, panels, sounds,
            sleepInhibitor, [this](const EngineChoice& choice) { return state.makeEngine(choice); }}};
    RecordingWindows windows;
    SettingsNavigation& navigation = windows.navigation();
    ShortcutRecording& recording = state.shortcutRecording();
    ScriptedConfirmations confirmations;
    ScriptedAppChooser appChooser;
    ScriptedAutostart autostart;
    int beeps = 0;
    SettingsContext context {
        .state = state,
        .navigation = navigation,
        .windows = windows,
        .coordinator = coordinator,
        .shortcuts = fake.shortcuts,
        .applications = applications,
        .confirmations = confirmations,
        .appChooser = appChooser,
        .beep = [this] { ++beeps; },
        .autostart = autostart.access(),
        .clipboard = &fake.clipboard,
    };

    AppStateLocations locations()
    {
        AppStateLocations made = appStateLocationsIn(QDir(folder.path()));
        made.accessibilitySettings = &accessibilitySettings;
        made.applications = &applications;
        made.updateEndpoints = [this] { return updateEndpoints; };
        made.updateAlerts = &updateAlerts;
        made.updateOpener = &updateOpener;
        if (adjustLocations)
            adjustLocations(made);
        return made;
    }

    static QUrl unanswered()
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(test::LoopbackHttpServer::unusedPort()));
    }

    // `view` at the top of a themed window of the settings window's size, padded as the settings
    // window pads its panes, shown; the window owns the view.
    static std::unique_ptr<Themed> window(QWidget* view, QSize size = QSize(980, 680))
    {
        auto* page = new QWidget();
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(28, 28, 28, 28);
        layout->addWidget(view);
        layout->addStretch(1);
        auto themed = std::make_unique<Themed>(page);
        themed->resize(size);
        themed->show();
        return themed;
    }
};

} // namespace scrivlet::testing
