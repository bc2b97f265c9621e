/*
 * Walks the onboarding guide through its five steps and checks what each shows, how it is left and
 * when the guide counts as completed. Each test function builds its own WelcomeScene, whose
 * guide() returns the window and sets the view pointer, so preferences, shortcuts and recorded
 * closings start anew. Tests then drive the view by calls, clicks or keys and fetch the current
 * page with stepView(), which has to be asked again after each move. The raw view pointer is used
 * only while the window local is in scope.
 */
#include "WelcomeScene.h"
#include "app/WindowManager.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"
#include "ui/AccentButton.h"
#include "ui/Keycaps.h"
#include "welcome/GuideTexts.h"
#include "welcome/ModelStep.h"
#include "welcome/PermissionStep.h"
#include "welcome/PracticeStep.h"
#include "welcome/ProgressDots.h"
#include "welcome/StepLayout.h"
#include "welcome/WelcomeStep.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

class OnboardingViewTest : public QObject
{
    Q_OBJECT

private slots:
    void nextAndBackStopAtTheEnds()
    {
        // Stepping clamps at both ends: Next on the last step and Back on the first return the
        // same step, so callers need no bounds check.
        QCOMPARE(stepAfter(OnboardingStep::Practice), OnboardingStep::Practice);
        QCOMPARE(stepAfter(OnboardingStep::Shortcut), OnboardingStep::Practice);
        QCOMPARE(stepBefore(OnboardingStep::Welcome), OnboardingStep::Welcome);
        QCOMPARE(stepBefore(OnboardingStep::Model), OnboardingStep::Permission);
        QCOMPARE(onboardingStep(4), OnboardingStep::Practice);
        // Conversion from an index does not clamp as stepping does: 0 to 4 are steps, and 5 or -1
        // give no step at all.
        QCOMPARE(onboardingStep(5), std::nullopt);
        QCOMPARE(onboardingStep(-1), std::nullopt);
    }

    void footerFollowsTheStep()
    {
        WelcomeScene welcome;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);

        QVERIFY(!view->backButton()->isVisible());
        QVERIFY(view->skipButton()->isVisible());
        QCOMPARE(view->dots()->accessibleName(), QStringLiteral("Step 1 of 5"));
        view->next();
        view->next();
        QCOMPARE(view->step(), OnboardingStep::Model);
        // Reads the name through the accessibility interface as well, the route a screen reader
        // takes, so a custom interface that ignored the widget's own property would show up here.
        QCOMPARE(QAccessible::queryAccessibleInterface(view->dots())->text(QAccessible::Name),
            QStringLiteral("Step 3 of 5"));
        QVERIFY(view->backButton()->isVisible());
        // Starts at step 3 of 5: two calls reach Practice, and the other two must leave the guide
        // there without closing it.
        for (int i = 0; i < 4; ++i)
            view->next();
        QCOMPARE(view->step(), OnboardingStep::Practice);
        QVERIFY(qobject_cast<PracticeStep*>(view->stepView()));
        QVERIFY(!view->skipButton()->isVisible());
        QCOMPARE(view->dots()->accessibleName(), QStringLiteral("Step 5 of 5"));
        QTest::mouseClick(view->backButton(), Qt::LeftButton);
        QCOMPARE(view->step(), OnboardingStep::Shortcut);
    }

    void aStepStartsAfreshOnEveryVisit()
    {
        WelcomeScene welcome;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        view->next();
        view->next();
        auto* model = qobject_cast<ModelStep*>(view->stepView());
        QVERIFY(model);
        model->chooseProvider(QStringLiteral("anthropic"));
        model->keyField()->setText(QStringLiteral("sk-unsaved"));
        model->setShowOthers(true);
        view->next();
        view->back();
        // Fetched again because next() and back() replaced the page; the earlier pointer belongs
        // to the page that was left.
        model = qobject_cast<ModelStep*>(view->stepView());
        QCOMPARE(model->providerID(), QStringLiteral("openai"));
        QCOMPARE(model->providerPicker()->currentData().toString(), QStringLiteral("openai"));
        QVERIFY(model->keyField()->text().isEmpty());
        QVERIFY(!model->showsOthers());
        // Asks whether the list would show within the view, which does not depend on the state of
        // the window around it.
        QVERIFY(!model->othersList()->isVisibleTo(view));
    }

    void theSlideEndsOnTheNewPageAlone()
    {
        WelcomeScene welcome;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view, true);
        // A QPointer turns null when its page is deleted, which lets the test wait for the old
        // page to go.
        QPointer<GuideStep> first = view->stepView();
        view->next();
        // The new page is already the current one right after next(), while the old one may still
        // be sliding out.
        QVERIFY(qobject_cast<PermissionStep*>(view->stepView()));
        QTRY_VERIFY(!first);
        QTRY_COMPARE(view->stepView()->pos(), QPoint(0, 0));
        // The search covers all descendants, so an old page left behind under any parent inside
        // the view would make this 2.
        QCOMPARE(view->findChildren<GuideStep*>().size(), 1);
    }

    void returnPressesThePagesPrimaryButton()
    {
        WelcomeScene welcome;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        window->activateWindow();
        // Key focus depends on an active window, so the test waits for activation before it sets
        // the focus.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(view->step(), OnboardingStep::Permission);
        // Allowed already (the fake bus is on): Return is "Continue".
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(view->step(), OnboardingStep::Model);
    }

    void skipAndFinishMarkTheGuideDoneAndCloseIt()
    {
        WelcomeScene welcome;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        view->next();
        // Moving between steps alone must not mark the guide done; only leaving it does.
        QVERIFY(!welcome.scene.state.prefs().hasCompletedOnboarding());
        QTest::mouseClick(view->skipButton(), Qt::LeftButton);
        QVERIFY(welcome.scene.state.prefs().hasCompletedOnboarding());
        // The list holds each recorded close, so comparing it whole also proves that the window
        // was closed just once.
        QCOMPARE(welcome.scene.windows.closed, QStringList {QStringLiteral("onboarding")});

        // A second scene is needed because the first one's preferences already say completed,
        // which would hide a Finish button that did nothing.
        WelcomeScene again;
        const auto second = again.guide(&view);
        for (int i = 0; i < 4; ++i)
            view->next();
        auto* practice = qobject_cast<PracticeStep*>(view->stepView());
        QTest::mouseClick(practice->finishButton(), Qt::LeftButton);
        // Polled, since the close may come only after the event loop has run; the preference is
        // read once it has.
        QTRY_COMPARE(again.scene.windows.closed, QStringList {QStringLiteral("onboarding")});
        QVERIFY(again.scene.state.prefs().hasCompletedOnboarding());
    }

    void closingTheWindowCountsButQuittingDoesNot()
    {
        for (const bool quitting : {false, true}) {
            WelcomeScene welcome;
            Preferences& prefs = welcome.scene.state.prefs();
            // A real WindowManager takes the place of the scene's recorder, because the window's
            // own close is what is tested. It is declared after the scene, so it is destroyed
            // before the objects its factory captures by reference.
            WindowManager windows(welcome.scene.defaults, &prefs);
            windows.setContentFactory(QStringLiteral("onboarding"),
                [&] { return new OnboardingView(welcome.scene.context, welcome.opener); });
            windows.showOnboarding();
            QWidget* window = windows.window(QStringLiteral("onboarding"));
            QVERIFY(window);
            QVERIFY(window->findChild<OnboardingView*>());
            if (quitting)
                windows.setTerminating();
            // The terminating flag has to be set before this close. Without it the close completes
            // the guide; with it the preference stays false, so the guide is not lost by quitting
            // halfway.
            window->close();
            QTRY_VERIFY(!windows.window(QStringLiteral("onboarding")));
            QCOMPARE(prefs.hasCompletedOnboarding(), !quitting);
        }
    }

    void shortcutTexts_data()
    {
        QTest::addColumn<std::optional<KeyCombo>>("shortcut");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("caps");
        QTest::newRow("built-in") << std::optional(defaultFixShortcut()) << QStringLiteral("Ctrl+Alt+G")
                                  << QStringList {QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("G")};
        QTest::newRow("Shift+Super+K") << std::optional(KeyCombo {40, 0x300, QStringLiteral("K")})
                                       << QStringLiteral("Shift+Super+K")
                                       << QStringList {
                                              QStringLiteral("Shift"), QStringLiteral("Super"), QStringLiteral("K")};
        // With no shortcut set, the texts fall back to the built-in combination, while the key
        // caps have nothing to show and are hidden.
        QTest::newRow("none") << std::optional<KeyCombo>() << QStringLiteral("Ctrl+Alt+G") << QStringList();
    }

    void shortcutTexts()
    {
        QFETCH(std::optional<KeyCombo>, shortcut);
        QFETCH(QString, text);
        QFETCH(QStringList, caps);
        WelcomeScene welcome;
        // Set before the guide is built, so the pages have to pick the shortcut up when they are
        // made.
        welcome.scene.state.actions().setShortcut(shortcut, QStringLiteral("fix"));
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);

        auto* first = qobject_cast<WelcomeStep*>(view->stepView());
        QCOMPARE(first->descriptionLabel()->text(), welcomeDescription(text));
        // The literal text is checked beside welcomeDescription(), since the view may use that
        // same function and a mistake in it would otherwise pass unseen.
        QVERIFY(first->descriptionLabel()->text().startsWith(
            QStringLiteral("Select text in any app and press ") + text + QStringLiteral(". I’ll fix")));
        // Three steps on from Welcome is the Shortcut page, the one that holds the key caps.
        for (int i = 0; i < 3; ++i)
            view->next();
        auto* keycaps = view->stepView()->findChild<Keycaps*>();
        QCOMPARE(keycaps->isVisibleTo(view), !caps.isEmpty());
        if (!caps.isEmpty())
            QCOMPARE(keycaps->keys(), caps);
        view->next();
        auto* practice = qobject_cast<PracticeStep*>(view->stepView());
        QCOMPARE(practice->stepLayout()->subtitleLabel()->text(),
            QStringLiteral("Select the text below, then press ") + text + QStringLiteral("."));
    }

    void theWelcomePageFollowsAChangedShortcut()
    {
        WelcomeScene welcome;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        // Changed while the page is already on display: the same page has to update its text, with
        // no step change to rebuild it.
        welcome.scene.state.actions().setShortcut(KeyCombo {40, 0x300, QStringLiteral("K")}, QStringLiteral("fix"));
        auto* first = qobject_cast<WelcomeStep*>(view->stepView());
        QVERIFY(first->descriptionLabel()->text().contains(QStringLiteral("press Shift+Super+K.")));
    }
};

QTEST_MAIN(OnboardingViewTest)
#include "test_onboarding_view.moc"
