// The guide's practice page on a real desktop: the sample selected in the page's own editor, the
// real Ctrl+Alt+G grab pressed with xdotool, the real fix pipeline on a generated local model in
// instant mode writing the result into the editor, the page congratulating, and Ctrl+Z bringing
// the sample back.
#include "app/DesktopFixFeedback.h"
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "engines/LocalModelStore.h"
#include "fix/FixCoordinator.h"
#include "fix/HotKeyCenter.h"
#include "fix/TextBridge.h"
#include "model/Preferences.h"
#include "platform/ApplicationDirectory.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "platform/fake/FakeDesktopOpener.h"
#include "settings/SettingsScene.h"
#include "settings/behaviour/AppChooser.h"
#include "settings/common/SettingsContext.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/SettingsFiles.h"
#include "support/TestModels.h"
#include "ui/FloatingPanel.h"
#include "ui/Themed.h"
#include "ui/Toast.h"
#include "welcome/GuideTexts.h"
#include "welcome/OnboardingView.h"
#include "welcome/PracticeStep.h"
#include "welcome/StepLayout.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// A busy machine shares its processors with the model.
constexpr int practiceTimeout = 60000;

// Blocks until xdotool has exited and drops its exit code, so a key that was never sent shows up
// as a timeout in the wait that follows. The test's own windows handle the key only once that wait
// runs the event loop.
void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

} // namespace

class GuidePracticeDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs in a fixed order: accessibility first, then the state with its model, the coordinator
    // with its shortcuts, and last the guide. Objects declared later hold references to earlier
    // ones, so the declaration order also keeps those alive during teardown.
    void aPracticeFixIsNoticedAndUndone()
    {
        Accessibility& accessibility = Desktop::system().accessibility;
        accessibility.enable();
        // Enabling takes effect some time later, so the test waits here before handing the object
        // to the state.
        QTRY_VERIFY_WITH_TIMEOUT(accessibility.isEnabled(), practiceTimeout);

        SettingsFiles settingsFiles;
        QTemporaryDir folder;
        UserDefaults defaults(settingsFiles.freshPath());
        AppState state(defaults, appStateLocationsIn(QDir(folder.path())), systemClock(), accessibility);
        // Instant mode writes the result straight into the editor, which the test relies on: it
        // never confirms anything between pressing the shortcut and reading the text.
        state.prefs().setReplaceMode(ReplaceMode::Instant);
        state.prefs().setUseMemory(false);
        runOnProcessors(3);
        TestModelOptions endsItsReplies;
        endsItsReplies.endOfSequenceAllowed = true;
        const std::optional<LocalModelInfo> added = state.models().addCustomModel(sharedTestModel(endsItsReplies));
        QVERIFY(added);
        // Without this the fix would use whatever engine the fresh settings name instead of the
        // model just added.
        state.prefs().setDefaultEngine(EngineChoice::local(added->id));

        DesktopFixFeedback feedback;
        DesktopFixPanels panels(state.actions(), state.prefs(), [] { return std::nullopt; });
        Desktop& desktop = Desktop::system();
        FixCoordinator coordinator(FixCoordinator::Services {state, TextBridge::shared(), desktop.workspace,
            desktop.clipboard, HotKeyCenter::shared(), feedback, panels, EventSounds::system(),
            SleepInhibitor::system(), [&state](const EngineChoice& choice) { return state.makeEngine(choice); }});
        // Has to come before the key press below. Checking the failures at once reports a refused
        // grab here, rather than as a minute's wait for a title that never changes.
        coordinator.registerShortcuts();
        QVERIFY(coordinator.shortcutFailures().isEmpty());

        RecordingWindows windows;
        ScriptedConfirmations confirmations;
        ScriptedAppChooser appChooser;
        ScriptedAutostart autostart;
        SettingsContext context {
            .state = state,
            .navigation = windows.navigation(),
            .windows = windows,
            .coordinator = coordinator,
            .shortcuts = desktop.shortcuts,
            .applications = ApplicationDirectory::standard(),
            .confirmations = confirmations,
            .appChooser = appChooser,
            .beep = [] {},
            .autostart = autostart.access(),
        };
        FakeDesktopOpener opener;
        auto* view = new OnboardingView(context, opener);
        // The loop below reads the page right after the last step, so no page change may be left
        // running.
        view->setAnimated(false);
        Themed window(view);
        window.resize(720, 600);
        window.show();
        while (view->step() != OnboardingStep::Practice)
            view->next();
        auto* practice = qobject_cast<PracticeStep*>(view->stepView());
        QVERIFY(practice);
        QCOMPARE(practice->stepLayout()->titleLabel()->text(), QStringLiteral("Give it a try"));

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QPlainTextEdit* editor = practice->editor();
        editor->setFocus();
        editor->selectAll();
        QTRY_VERIFY(editor->hasFocus());
        // The sample's lines as the fix reads them, on the screen.
        QTextCursor end = editor->textCursor();
        // The editor hands out copies of its cursor, so collapsing these two to the ends of the
        // selection leaves the selection itself as it was for the fix.
        end.setPosition(end.selectionEnd());
        QTextCursor start = editor->textCursor();
        start.setPosition(start.selectionStart());
        // Makes sure the sample covers more than one line: if the first line's bottom is at 20,
        // the last must start at 21 or lower. On a single line the toast check below would prove
        // less.
        QVERIFY(editor->cursorRect(end).top() > editor->cursorRect(start).bottom());
        // Cursor rectangles are in viewport coordinates, hence the mapping through the viewport. A
        // QRect made from two corners includes both, so a viewport 600 wide runs from x 0 to 599.
        // It is measured before the fix replaces the selected text.
        const QRect lines(editor->viewport()->mapToGlobal(QPoint(0, editor->cursorRect(start).top())),
            editor->viewport()->mapToGlobal(QPoint(editor->viewport()->width() - 1, editor->cursorRect(end).bottom())));

        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+g")});
        QTRY_COMPARE_WITH_TIMEOUT(
            practice->stepLayout()->titleLabel()->text(), QStringLiteral("You did it! 🎉"), practiceTimeout);
        QVERIFY(practice->isDone());
        // "Fixed … typos" shows beside the text it fixed, over none of its lines.
        QTRY_VERIFY(Toast::panel() && Toast::panel()->isVisible());
        // The toast is a window of its own, so its frame is in screen coordinates like the lines,
        // and one shared pixel is enough to fail.
        QVERIFY2(!Toast::panel()->frameGeometry().intersects(lines),
            qPrintable(QStringLiteral("toast at %1,%2 %3×%4, text from %5 to %6")
                           .arg(Toast::panel()->x())
                           .arg(Toast::panel()->y())
                           .arg(Toast::panel()->width())
                           .arg(Toast::panel()->height())
                           .arg(lines.top())
                           .arg(lines.bottom())));
        // Asks only that the text changed, since the generated model's wording is not what is
        // tested.
        QVERIFY(editor->toPlainText() != practiceSample());
        QCOMPARE(state.practiceFixCount(), 1);

        // The page can congratulate while the fix is still finishing, so the undo waits until the
        // work has ended.
        QTRY_VERIFY(!state.isWorking());
        // The typed key goes to the window that has the keyboard, so the guide is made active and
        // its editor focused again first.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        editor->setFocus();
        // Pressed once, so the whole replacement has to come back as a single undo step.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")});
        QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), practiceSample(), practiceTimeout);

        // The centre is shared by the whole process and outlives this test's coordinator, so the
        // shortcuts are released while the coordinator still exists.
        HotKeyCenter::shared().unregisterAll();
    }
};

QTEST_MAIN(GuidePracticeDesktopTest)
#include "test_guide_practice_desktop.moc"
