// The first palette after launch, over an app that had the focus and a selection before the
// program started: the selection is read although no focus event has come since.
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "fix/FixCoordinator.h"
#include "fix/FixFeedback.h"
#include "fix/TextBridge.h"
#include "model/Preferences.h"
#include "palette/PaletteController.h"
#include "palette/PaletteView.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/AtspiAccessibility.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/SettingsFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using scrivlet::testing::SettingsFiles;

namespace {

// In milliseconds. It is only an upper limit: the waits end as soon as their condition holds.
constexpr int generousTimeout = 30000;

// Shows nothing and answers no to the accessibility request, so no toast or alert can come between
// the palette and the app under test.
class QuietFeedback : public FixFeedback
{
public:
    void showToast(const ToastView&, const std::optional<ScreenRect>&, double, bool) override { }
    void hideToast() override { }
    bool askForAccessibility() override { return false; }
    void showSettings(SettingsPane) override { }
};

} // namespace

// The target app starts once for the class, before the test builds its own accessibility service,
// coordinator and panels. That order is what makes the selection older than the service reading
// it.
class TestPaletteAtLaunchDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    SettingsFiles m_settingsFiles;
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        Accessibility& accessibility = Desktop::system().accessibility;
        accessibility.enable();
        // Switching on may take a while to show, and the target is started only once it has.
        QTRY_VERIFY_WITH_TIMEOUT(accessibility.isEnabled(), generousTimeout);
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
    }

    void theFirstPaletteReadsASelectionMadeBeforeLaunch()
    {
        const QString sentence = QStringLiteral("Fix teh text");
        // Selects "teh": positions 4 up to, but not including, 7.
        QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), sentence, 4, 7));

        // The program starts now: its accessibility service hears of no focus change.
        AtspiAccessibility accessibility;
        Desktop& system = Desktop::system();
        // All services are the system's except accessibility, so the bridge cannot draw on what
        // the system's own instance heard earlier.
        TextBridge bridge(Desktop {
            system.shortcuts, system.keyboard, system.keyboardHold, system.clipboard, system.workspace, accessibility});
        UserDefaults defaults(m_settingsFiles.freshPath());
        AppState state(
            defaults, scrivlet::testing::appStateLocationsIn(QDir(m_folder.path())), systemClock(), accessibility);
        QuietFeedback feedback;
        DesktopFixPanels panels(
            state.actions(), state.prefs(), [] { return std::nullopt; }, &system.keyboardHold);
        // Built last and so destroyed first, since it refers to the objects above; the engine
        // factory also holds the state by reference.
        FixCoordinator coordinator(FixCoordinator::Services {state, bridge, system.workspace, system.clipboard,
            HotKeyCenter::shared(), feedback, panels, EventSounds::system(), SleepInhibitor::system(),
            [&state](const EngineChoice& choice) { return state.makeEngine(choice); }});
        coordinator.registerShortcuts();
        QVERIFY(coordinator.shortcutFailures().isEmpty());

        // Blocks until xdotool has exited. The shortcut is handled in the wait that follows, which
        // runs the event loop.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        QTRY_VERIFY_WITH_TIMEOUT(panels.isPaletteVisible(), generousTimeout);
        PaletteView* view = panels.paletteController()->view();
        QVERIFY(view->capture());
        QCOMPARE(view->capture()->text, QStringLiteral("teh"));
        // The text alone would not tell how it was read; the source shows that it did not come by
        // way of the clipboard.
        QCOMPARE(view->capture()->source, TextCapture::Source::Accessibility);

        panels.hidePalette();
        // The center is shared by the whole process and outlives this function, while the
        // coordinator that registered the shortcuts does not.
        HotKeyCenter::shared().unregisterAll();
        QVERIFY(m_qt.waitUntilInFront(generousTimeout));
        // Neither the shortcut nor the palette may have changed the app's line.
        QCOMPARE(m_qt.text(QStringLiteral("line")), std::optional(sentence));
    }
};

// Unlike a test without a GUI, this one needs a full application for the palette's widgets.
QTEST_MAIN(TestPaletteAtLaunchDesktop)
#include "test_palette_at_launch_desktop.moc"
