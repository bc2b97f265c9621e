// The welcome guide driven from the keyboard on a real X server, keys typed through XTEST: Tab shows
// where the focus is, Return presses the focused button or else the page's main one, Tab leaves
// the practice text, Escape closes the guide, and a shortcut recorded on the shortcut page leaves
// Return to "Continue". The wheel over the provider's pop-up leaves it alone.
#include "WelcomeScene.h"
#include "app/WindowManager.h"
#include "engines/LocalModelStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/common/ShortcutRecorder.h"
#include "support/DesktopDriving.h"
#include "ui/AccentButton.h"
#include "ui/FocusRing.h"
#include "ui/WheelScrolling.h"
#include "welcome/GuideTexts.h"
#include "welcome/ModelStep.h"
#include "welcome/PermissionStep.h"
#include "welcome/PracticeStep.h"
#include "welcome/ShortcutStep.h"
#include "welcome/WelcomeStep.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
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
        // Left for now, not finished: it comes back at the next start.
        QCOMPARE(scene.welcome.scene.windows.onboardingLeft, 1);
    }

    // The Escape that closes the provider list closes only the list; the next one leaves the guide.
    void anEscapeThatClosesAListStopsThere()
    {
        KeyScene scene;
        scene.goTo(OnboardingStep::Model);
        auto* step = qobject_cast<ModelStep*>(scene.view->stepView());
        QVERIFY(scene.activate());
        QComboBox* picker = step->providerPicker();
        picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->hasFocus());
        press(QStringLiteral("alt+Down"));
        QTRY_VERIFY(picker->view()->isVisible());
        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!picker->view()->isVisible());
        QVERIFY(scene.welcome.scene.windows.closed.isEmpty());
        QVERIFY(scene.activate());
        press(QStringLiteral("Escape"));
        QTRY_COMPARE(scene.welcome.scene.windows.closed, QStringList {QStringLiteral("onboarding")});
    }

    // The wheel passing over the provider's pop-up leaves the provider as it was.
    void theWheelLeavesTheProviderAlone()
    {
        keepWheelForScrolling();
        KeyScene scene;
        scene.goTo(OnboardingStep::Model);
        auto* step = qobject_cast<ModelStep*>(scene.view->stepView());
        QVERIFY(scene.activate());
        QVERIFY(step->providerPicker()->isVisible());
        const QString wrong = test::turnWheelOverPopUp(step->providerPicker());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // In the program's window manager, Escape closes the guide without marking it done; the guide
    // still tells where it comes back from once skipped.
    void escapeDoesNotFinishTheGuide()
    {
        WelcomeScene welcome;
        SettingsScene& settings = welcome.scene;
        Preferences& prefs = settings.state.prefs();
        WindowManager windows(settings.defaults, &prefs);
        SettingsContext context {
            .state = settings.state,
            .navigation = windows.navigation(),
            .windows = windows,
            .coordinator = settings.coordinator,
            .shortcuts = settings.fake.shortcuts,
            .applications = settings.applications,
            .confirmations = settings.confirmations,
            .appChooser = settings.appChooser,
            .beep = [] {},
            .autostart = settings.autostart.access(),
            .clipboard = &settings.fake.clipboard,
        };
        windows.setContentFactory(QStringLiteral("onboarding"), [&] {
            auto* view = new OnboardingView(context, welcome.opener);
            view->setAnimated(false);
            return view;
        });
        windows.showOnboarding();
        QWidget* window = windows.window(QStringLiteral("onboarding"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* view = window->findChild<OnboardingView*>();
        QCOMPARE(view->skipButton()->toolTip(), reopenHint());
        view->next();
        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!windows.window(QStringLiteral("onboarding")));
        QVERIFY(!prefs.hasCompletedOnboarding());
    }

    // On the model page with nothing chosen, the keyboard arrives on the recommended model's
    // Download, ringed: Return downloads rather than passing the page by. When the download fails,
    // the focus is on Try Again, and Return tries again. Tab goes on to "Other models", ringed.
    void theModelPageKeepsTheKeyboardOnTheModel()
    {
        QTemporaryDir served;
        const QString file = served.filePath(QStringLiteral("served.gguf"));
        const QString digest = test::writePatternFile(file, 1024 * 1024);
        test::LoopbackFileServer server(file);
        server.setMissing(true);
        WelcomeScene welcome(16LL << 30,
            QList<LocalModelInfo> {servedModel(QStringLiteral("first"), server, 1024 * 1024, digest, true)});
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        view->next();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* permission = qobject_cast<PermissionStep*>(view->stepView());
        QVERIFY(permission);
        // "I'll do it later", which the keyboard moved to, takes the guide to the model page.
        QAbstractButton* later = nullptr;
        for (AccentButton* button : permission->findChildren<AccentButton*>())
            if (button->text() == QStringLiteral("I’ll do it later"))
                later = button;
        QVERIFY(later);
        later->setFocus(Qt::TabFocusReason);
        press(QStringLiteral("Return"));
        QTRY_COMPARE(view->step(), OnboardingStep::Model);
        auto* step = qobject_cast<ModelStep*>(view->stepView());
        QVERIFY(!step->hasChoice());
        QTRY_COMPARE(QApplication::focusWidget(), step->initialFocus());
        auto* download = qobject_cast<AccentButton*>(QApplication::focusWidget());
        QVERIFY(download);
        QCOMPARE(download->text(), QStringLiteral("Download"));
        QVERIFY(download->hasKeyboardFocus());

        press(QStringLiteral("Return"));
        QTRY_VERIFY(server.requestCount() >= 1);
        AppState& state = welcome.scene.state;
        QTRY_COMPARE(state.models().state(QStringLiteral("first")).kind, LocalModelStore::State::Kind::Failed);
        QTRY_VERIFY(qobject_cast<AccentButton*>(QApplication::focusWidget()));
        auto* tryAgain = qobject_cast<AccentButton*>(QApplication::focusWidget());
        QCOMPARE(tryAgain->text(), QStringLiteral("Try Again"));
        QVERIFY(tryAgain->hasKeyboardFocus());
        QCOMPARE(view->step(), OnboardingStep::Model);

        const int before = server.requestCount();
        press(QStringLiteral("Return"));
        QTRY_VERIFY(server.requestCount() > before);
        QTRY_COMPARE(state.models().state(QStringLiteral("first")).kind, LocalModelStore::State::Kind::Failed);
        QCOMPARE(view->step(), OnboardingStep::Model);

        QTRY_VERIFY(qobject_cast<AccentButton*>(QApplication::focusWidget()));
        press(QStringLiteral("Tab"));
        FocusRing* ring = view->findChild<FocusRing*>();
        QTRY_VERIFY(ring->target());
        QCOMPARE(ring->target()->accessibleName(), QStringLiteral("Other models"));
        press(QStringLiteral("Return"));
        QTRY_VERIFY(step->showsOthers());
        QCOMPARE(view->step(), OnboardingStep::Model);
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
