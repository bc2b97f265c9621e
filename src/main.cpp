#include "app/DesktopFixCoordinator.h"
#include "app/FixPipelineWiring.h"
#include "app/InstallerLaunch.h"
#include "app/InstanceSocketCopies.h"
#include "app/MessageBoxAlerts.h"
#include "core/BuildSettings.h"
#include "fix/HotKeyCenter.h"
#include "platform/Desktop.h"
#include "shell/AppState.h"
#include "shell/UpdateChecker.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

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
    if (!hasDisplay()) {
        std::fprintf(stderr,
            "scrivlet: no display found (DISPLAY is not set); "
            "start it from a desktop session.\n");
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    QApplication::setApplicationVersion(QString::fromLatin1(scrivlet::build::version));
    QApplication::setDesktopFileName(QString::fromLatin1(scrivlet::build::desktopEntryId));
    // A tray utility: closing a settings window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    const QIcon icon(QStringLiteral(":/icons/scrivlet.svg"));
    QApplication::setWindowIcon(icon);
    static scrivlet::MessageBoxAlerts alerts;
    scrivlet::AlertPresenter::setStandard(&alerts);

    // Before anything else: a copy that moves itself into ~/Applications quits here.
    static scrivlet::InstanceSocketCopies otherCopies;
    if (scrivlet::runInstallerAtLaunch(otherCopies))
        return 0;

    // Focus tracking on the accessibility bus starts with the desktop's services,
    // so ask for them before the first shortcut can fire.
    scrivlet::Desktop::system();
    scrivlet::AppState& state = scrivlet::AppState::shared();
    scrivlet::FixCoordinator& coordinator = scrivlet::desktopFixCoordinator();
    scrivlet::wireFixPipeline(state, coordinator, scrivlet::HotKeyCenter::shared());
    QObject::connect(
        &application, &QApplication::aboutToQuit, [] { scrivlet::HotKeyCenter::shared().unregisterAll(); });

    QMenu menu;
    QAction* quit = menu.addAction(QStringLiteral("Quit Scrivlet"));
    QObject::connect(quit, &QAction::triggered, &application, &QApplication::quit);

    QSystemTrayIcon tray(icon);
    tray.setToolTip(QStringLiteral("Scrivlet"));
    tray.setContextMenu(&menu);
    tray.show();

    state.updates().checkIfDue(state.prefs());

    return application.exec();
}
