// The welcome guide driven from the keyboard on a real X server, keys typed through XTEST: Tab shows
// where the focus is, Return presses the focused button or else the page's main one, Tab leaves
// the practice text, Escape closes the guide, and a shortcut recorded on the shortcut page leaves
// Return to "Continue".
#include "WelcomeScene.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/common/ShortcutRecorder.h"
#include "ui/AccentButton.h"
#include "ui/FocusRing.h"
#include "welcome/GuideTexts.h"
#include "welcome/PermissionStep.h"
#include "welcome/PracticeStep.h"
#include "welcome/ShortcutStep.h"
#include "welcome/WelcomeStep.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// Types keys as a user would (xdotool sends them through XTEST), one call per key.
void press(const QString& keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// The guide on the desktop, its window active.
struct KeyScene
{
    WelcomeScene welcome;
    OnboardingView* view = nullptr;
    std::unique_ptr<Themed> window = welcome.guide(&view);

    bool activate()
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    void goTo(OnboardingStep step)
    {
        while (view->step() != step)
            view->next();
    }

    FocusRing* ring() const { return view->findChild<FocusRing*>(); }
};

} // namespace

class GuideKeysDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    // Tab, Tab reaches "Skip setup" and the ring shows it; Return on a focused button presses
    // that button, and with no button focused the page's main one.
    void tabShowsTheFocusAndReturnPressesIt()
    {
        KeyScene scene;
        QVERIFY(scene.activate());
        auto* welcome = qobject_cast<WelcomeStep*>(scene.view->stepView());
        QVERIFY(welcome);
        press(QStringLiteral("Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), welcome->primaryButton());
        press(QStringLiteral("Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), scene.view->skipButton());
        QTRY_COMPARE(scene.ring()->target(), scene.view->skipButton());
        QAbstractButton* skip = scene.view->skipButton();
        QVERIFY(scene.ring()->geometry().contains(QRect(skip->mapTo(scene.view, QPoint(0, 0)), skip->size())));
        press(QStringLiteral("shift+Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), welcome->primaryButton());
        QTRY_VERIFY(!scene.ring()->target());

        press(QStringLiteral("Return"));
        QTRY_COMPARE(scene.view->step(), OnboardingStep::Permission);

        // "Back" reached with Shift+Tab is what Return presses, not the page's main button.
        QTRY_VERIFY(QApplication::focusWidget() != scene.view->backButton());
        for (int step = 0; step < 12 && QApplication::focusWidget() != scene.view->backButton(); ++step) {
            press(QStringLiteral("shift+Tab"));
            QTest::qWait(0);
            QApplication::processEvents();
        }
        QTRY_COMPARE(QApplication::focusWidget(), scene.view->backButton());
        press(QStringLiteral("Return"));
        QTRY_COMPARE(scene.view->step(), OnboardingStep::Welcome);
        QVERIFY(scene.welcome.scene.windows.closed.isEmpty());
    }

    void escapeClosesTheGuide()
    {
        KeyScene scene;
        scene.goTo(OnboardingStep::Model);
        QVERIFY(scene.activate());
        press(QStringLiteral("Escape"));
        QTRY_COMPARE(scene.welcome.scene.windows.closed, QStringList {QStringLiteral("onboarding")});
    }

    // After a recording, Return goes on to the practice page; Escape while recording only ends
    // the recording.
    void returnContinuesAfterARecording()
    {
        KeyScene scene;
        scene.goTo(OnboardingStep::Shortcut);
        auto* step = qobject_cast<ShortcutStep*>(scene.view->stepView());
        QVERIFY(scene.activate());
        ShortcutRecorder* recorder = step->recorder();
        QTest::mouseClick(recorder->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(recorder->isRecording());
        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!recorder->isRecording());
        QVERIFY(scene.welcome.scene.windows.closed.isEmpty());

        QTest::mouseClick(recorder->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(recorder->isRecording());
        press(QStringLiteral("ctrl+alt+j"));
        QTRY_VERIFY(!recorder->isRecording());
        QCOMPARE(
            scene.welcome.scene.state.actions().action(QStringLiteral("fix"))->shortcut->keyLabel, QStringLiteral("J"));
        press(QStringLiteral("Return"));
        QTRY_COMPARE(scene.view->step(), OnboardingStep::Practice);
    }

    // Tab leaves the practice text untouched even with all of it selected, and Return there
    // finishes the guide.
    void thePracticeTextLetsTabAndReturnGo()
    {
        KeyScene scene;
        scene.goTo(OnboardingStep::Practice);
        auto* step = qobject_cast<PracticeStep*>(scene.view->stepView());
        QVERIFY(scene.activate());
        QPlainTextEdit* editor = step->editor();
        editor->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(editor->hasFocus());
        press(QStringLiteral("ctrl+a"));
        QTRY_VERIFY(editor->textCursor().hasSelection());
        press(QStringLiteral("Tab"));
        QTRY_VERIFY(!editor->hasFocus());
        QCOMPARE(editor->toPlainText(), practiceSample());

        editor->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(editor->hasFocus());
        press(QStringLiteral("Return"));
        QTRY_VERIFY(scene.welcome.scene.state.prefs().hasCompletedOnboarding());
        QCOMPARE(scene.welcome.scene.windows.closed, QStringList {QStringLiteral("onboarding")});
        QCOMPARE(editor->toPlainText(), practiceSample());
    }
};

QTEST_MAIN(GuideKeysDesktopTest)
#include "test_guide_keys_desktop.moc"
