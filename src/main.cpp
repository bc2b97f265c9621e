#include "app/DesktopFixCoordinator.h"
#include "app/FixPipelineWiring.h"
#include "app/InstallerLaunch.h"
#include "app/InstanceSocketCopies.h"
#include "app/LinkRouting.h"
#include "app/MessageBoxAlerts.h"
#include "app/StatusMenu.h"
#include "app/WindowManager.h"
#include "core/BuildSettings.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "fix/HotKeyCenter.h"
#include "memory/MemoryStore.h"
#include "model/Preferences.h"
#include "platform/Clock.h"
#include "platform/ApplicationDirectory.h"
#include "platform/Desktop.h"
#include "platform/TerminationSignals.h"
#include "platform/TrayHost.h"
#include "settings/AppChooser.h"
#include "settings/SettingsContext.h"
#include "settings/SettingsWindow.h"
#include "shell/AppState.h"
#include "shell/SchemeHandlerEntry.h"
#include "shell/SingleInstance.h"
#include "shell/UpdateChecker.h"
#include "ui/ConfirmationDialog.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts with a long platform-plugin message when there is no display; say
// it plainly instead.
bool hasDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace scrivlet;

    if (!hasDisplay()) {
        std::fprintf(stderr,
            "scrivlet: no display found (DISPLAY is not set); "
            "start it from a desktop session.\n");
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    QApplication::setApplicationVersion(QString::fromLatin1(build::version));
    QApplication::setDesktopFileName(QString::fromLatin1(build::desktopEntryId));
    // A tray utility: closing a settings window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/scrivlet.svg")));
    static MessageBoxAlerts alerts;
    AlertPresenter::setStandard(&alerts);

    // Before anything else: a copy that moves itself into ~/Applications quits here.
    static InstanceSocketCopies otherCopies;
    if (runInstallerAtLaunch(otherCopies))
        return 0;

    // One copy per user: a later start hands its links (or "come forward") to the running copy
    // and ends.
    const InstanceRequest start
        = InstanceRequest::forStart(QApplication::arguments().mid(1), qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    SingleInstance instance;
    const auto role = instance.start(start);
    if (!role) {
        std::fprintf(stderr, "scrivlet: %s\n", qPrintable(role.error().message));
        return 1;
    }
    if (*role == SingleInstance::Role::HandedOver)
        return 0;
    // "scrivlet:" links open this copy.
    if (const auto failed = registerSchemeHandler(QApplication::applicationFilePath()))
        std::fprintf(stderr, "scrivlet: %s\n", qPrintable(failed->message));

    // Focus tracking on the accessibility bus starts with the desktop's services, so ask for them
    // before the first shortcut can fire.
    Desktop& desktop = Desktop::system();
    AppState& state = AppState::shared();
    Theme::shared().follow(state.prefs());
    WindowManager& windows = WindowManager::shared();
    const auto quit = [&windows] {
        windows.setTerminating();
        QApplication::quit();
    };
    windows.setOnQuit(quit);

    FixCoordinator& coordinator = desktopFixCoordinator();
    UpdateChecker& updates = state.updates();
    StatusMenu tray({state, coordinator, windows, desktop.workspace, systemClock(), quit,
        [&updates] { return updates.available(); },
        [&updates](const AppRelease& release) { updates.showUpdateAlert(release); }, [&updates] { updates.checkNow(); },
        [] { return isStatusNotifierTray(); }});
    tray.show();

    wireFixPipeline(state, coordinator, HotKeyCenter::shared());
    static SettingsContext settings {
        .state = state,
        .navigation = windows.navigation(),
        .windows = windows,
        .coordinator = coordinator,
        .shortcuts = desktop.shortcuts,
        .applications = ApplicationDirectory::standard(),
        .confirmations = ConfirmationDialog::standard(),
        .appChooser = AppChooser::standard(ApplicationDirectory::standard()),
        .beep = [] { QApplication::beep(); },
    };
    windows.setContentFactory(QStringLiteral("settings"), [] { return new SettingsWindow(settings); });

    QObject::connect(&application, &QApplication::aboutToQuit, [&windows] {
        windows.setTerminating();
        HotKeyCenter::shared().unregisterAll();
    });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [&windows] { windows.setTerminating(); });
    handleTerminationSignals(&application, quit);

    const Preferences& prefs = state.prefs();
    if (!prefs.hasCompletedOnboarding())
        windows.showOnboarding();
    if (prefs.loadModelAtLaunch())
        state.preloadModel();
    if (prefs.useMemory())
        state.memory().prepareSemantics();
    updates.checkIfDue(state.prefs());
    state.providers().refreshLocalServers();

    // Later starts' requests; and this start's own links, routed the same way.
    QObject::connect(&instance, &SingleInstance::requestReceived, [&](const InstanceRequest& request) {
        if (request.quit)
            quit();
        else if (request.reopen && !windows.hasVisibleWindow())
            windows.showSettings();
        else
            openLinks(request.urls, windows, state.actions(), coordinator);
    });
    openLinks(start.urls, windows, state.actions(), coordinator);

    return application.exec();
}
