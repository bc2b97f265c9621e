#include "app/DesktopFixCoordinator.h"
#include "app/FixPipelineWiring.h"
#include "app/InstallerLaunch.h"
#include "app/InstanceSocketCopies.h"
#include "app/LinkRouting.h"
#include "app/MessageBoxAlerts.h"
#include "app/SettingsSaveNotice.h"
#include "app/StatusMenu.h"
#include "app/SupportAnswerNotice.h"
#include "app/WindowManager.h"
#include "core/BuildSettings.h"
#include "core/UserDefaults.h"
#include "engines/LlamaThreadWaiting.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "fix/HotKeyCenter.h"
#include "memory/MemoryStore.h"
#include "model/Preferences.h"
#include "platform/ApplicationDirectory.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/DesktopOpener.h"
#include "platform/HandlerIndex.h"
#include "platform/TerminationSignals.h"
#include "platform/TrayHost.h"
#include "settings/behaviour/AppChooser.h"
#include "settings/common/SettingsContext.h"
#include "settings/memory/HistoryView.h"
#include "settings/window/SettingsWindow.h"
#include "shell/AppState.h"
#include "shell/Autostart.h"
#include "shell/SchemeHandlerEntry.h"
#include "shell/SingleInstance.h"
#include "shell/SupportDraft.h"
#include "shell/UpdateChecker.h"
#include "ui/ConfirmationDialog.h"
#include "ui/ScrollAreaAccessible.h"
#include "ui/Theme.h"
#include "ui/ThemeFollowers.h"
#include "ui/Toast.h"
#include "ui/WheelScrolling.h"
#include "welcome/AboutView.h"
#include "welcome/OnboardingView.h"
#include "welcome/SupportView.h"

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

    // First of all: llama.cpp's libraries read how their threads wait as they load (the program
    // may start again here).
    limitLlamaThreadSpinning(argv);

    if (!hasDisplay()) {
        std::fprintf(stderr,
            "scrivlet: no display found (DISPLAY is not set); "
            "start it from a desktop session.\n");
        return 1;
    }

    // Read before Qt's X11 connection takes it out of the environment.
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    QApplication::setApplicationVersion(QString::fromLatin1(build::version));
    QApplication::setDesktopFileName(QString::fromLatin1(build::desktopEntryId));
    // A tray utility: closing a settings window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/scrivlet.svg")));
    // Before the first window, so that a screen reader never meets Qt's own scroll areas.
    installScrollAreaAccessible();
    static MessageBoxAlerts alerts;
    AlertPresenter::setStandard(&alerts);

    // Before anything else: a copy that moves itself into ~/Applications quits here.
    static InstanceSocketCopies otherCopies;
    if (runInstallerAtLaunch(otherCopies))
        return 0;

    // One copy per user: a later start hands its links (or "come forward") to the running copy
    // and ends.
    const InstanceRequest start = InstanceRequest::forStart(QApplication::arguments().mid(1), startupId);
    SingleInstance instance;
    const auto role = instance.start(start);
    if (!role) {
        std::fprintf(stderr, "scrivlet: %s\n", qPrintable(role.error().message));
        return 1;
    }
    if (*role == SingleInstance::Role::HandedOver)
        return 0;
    // "scrivlet:" links reach this copy: through an installed copy's entry, or through our own
    // entry, which starts the program file that stays (an AppImage's, not its temporary mount).
    if (const auto failed
        = registerSchemeHandler(launchExecutable(), DesktopEntryPlaces::current(), HandlerIndex::system()))
        std::fprintf(stderr, "scrivlet: %s\n", qPrintable(failed->message));
    // Login starts the installed copy once there is one, and never a program that is gone.
    if (const std::optional<AutostartError> failed = keepAutostartCurrent())
        std::fprintf(stderr, "scrivlet: %s\n", qPrintable(failed->message));

    // Focus tracking on the accessibility bus starts with the desktop's services, so ask for them
    // before the first shortcut can fire.
    Desktop& desktop = Desktop::system();
    AppState& state = AppState::shared();
    // Saves happen on later turns of the event loop, so this sees the first one too.
    tellWhenSettingsCannotBeSaved(UserDefaults::standard(),
        [](const ToastView& view) { Toast::show(view, std::nullopt, Toast::warningDuration, false); });
    Theme::shared().follow(state.prefs());
    keepApplicationThemed();
    keepWheelForScrolling();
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
        .clipboard = &desktop.clipboard,
    };
    windows.setContentFactory(QStringLiteral("settings"), [] { return new SettingsWindow(settings); });
    windows.setContentFactory(
        QStringLiteral("onboarding"), [] { return new OnboardingView(settings, DesktopOpener::system()); });
    windows.setContentFactory(QStringLiteral("history"), [&state, &windows, &desktop] {
        return new HistoryView(HistoryServices {
            .state = state,
            .windows = windows,
            .clipboard = desktop.clipboard,
            .confirmations = ConfirmationDialog::standard(),
            .clock = systemClock(),
        });
    });
    windows.setContentFactory(QStringLiteral("about"),
        [&windows, &updates] { return new AboutView(windows, updates, DesktopOpener::system()); });
    // A support message written and not sent is there again when the form reopens; how its sending
    // ended is told by a toast when no form is open, and by the form opened next.
    static SupportDraftStore supportDraft;
    followSupportAnswers(supportDraft, windows, [](const ToastView& view) {
        const double duration = view.style == Toast::Style::Success ? Toast::successDuration : Toast::warningDuration;
        Toast::show(view, std::nullopt, duration);
    });
    windows.setContentFactory(QStringLiteral("support"), [&windows, &updates, &desktop] {
        return new SupportView(SupportServices {
            .windows = windows,
            .updates = updates,
            .defaults = UserDefaults::standard(),
            .clipboard = desktop.clipboard,
            .diagnostics = SupportRequest::Diagnostics::current(),
            .draft = supportDraft,
        });
    });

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
    // The window a request opens answers the later start's launch, so the desktop's launch
    // feedback ends there.
    QObject::connect(&instance, &SingleInstance::requestReceived, [&](const InstanceRequest& request) {
        if (request.quit) {
            quit();
            return;
        }
        windows.answerLaunch(request.startupId);
        if (request.reopen && !windows.hasVisibleWindow())
            windows.showSettings();
        else
            openLinks(request.urls, windows, state.actions(), coordinator);
        windows.endLaunch();
    });
    windows.answerLaunch(startupId);
    openLinks(start.urls, windows, state.actions(), coordinator);
    // A start that opened no window lives in the tray: its launch ends here.
    windows.endLaunch();

    return application.exec();
}
