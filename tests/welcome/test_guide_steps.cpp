#include "WelcomeScene.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "model/WritingAction.h"
#include "settings/common/ShortcutRecorder.h"
#include "shell/AppState.h"
#include "shell/Autostart.h"
#include "shell/PermissionMonitor.h"
#include "ui/AccentButton.h"
#include "ui/Keycaps.h"
#include "ui/Switch.h"
#include "ui/SymbolLabel.h"
#include "welcome/GuideTexts.h"
#include "welcome/PermissionStep.h"
#include "welcome/PracticeStep.h"
#include "welcome/ShortcutStep.h"
#include "welcome/StepLayout.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

GuideStep* goTo(OnboardingView* view, OnboardingStep step)
{
    while (view->step() != step)
        view->next();
    return view->stepView();
}

} // namespace

class GuideStepsTest : public QObject
{
    Q_OBJECT

private slots:
    void permissionFollowsTheBusLive()
    {
        WelcomeScene welcome;
        welcome.scene.fake.accessibility.setEnabled(false);
        PermissionMonitor& permissions = welcome.scene.state.permissions();
        permissions.refresh();
        QTRY_VERIFY(!permissions.isTrusted());
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        auto* step = qobject_cast<PermissionStep*>(goTo(view, OnboardingStep::Permission));

        QVERIFY(step->waitingRow()->isVisibleTo(view));
        QVERIFY(!step->allowedRow()->isVisibleTo(view));
        QVERIFY(step->turnOnButton()->isVisibleTo(view));
        QCOMPARE(step->turnOnButton()->text(), QStringLiteral("Turn On Accessibility"));
        QVERIFY(step->laterButton()->isVisibleTo(view));
        QVERIFY(!step->continueButton()->isVisibleTo(view));
        QVERIFY(!step->restartNote()->isVisibleTo(view));
        QCOMPARE(step->primaryButton(), step->turnOnButton());

        // A desktop that keeps the switch off: its settings open for the user to do it there.
        welcome.scene.fake.accessibility.refusesEnable = true;
        QTest::mouseClick(step->turnOnButton(), Qt::LeftButton);
        QTRY_COMPARE(welcome.resources.accessibilitySettings.openCount, 1);
        QVERIFY(!permissions.isTrusted());
        QVERIFY(step->waitingRow()->isVisibleTo(view));

        // Switched on here: nothing else opens.
        welcome.scene.fake.accessibility.refusesEnable = false;
        QTest::mouseClick(step->turnOnButton(), Qt::LeftButton);
        QTRY_VERIFY(permissions.isTrusted());
        QCOMPARE(welcome.resources.accessibilitySettings.openCount, 1);
        QVERIFY(step->allowedRow()->isVisibleTo(view));
        QVERIFY(!step->waitingRow()->isVisibleTo(view));
        QVERIFY(step->continueButton()->isVisibleTo(view));
        QVERIFY(!step->turnOnButton()->isVisibleTo(view));
        QVERIFY(!step->laterButton()->isVisibleTo(view));
        QVERIFY(step->restartNote()->isVisibleTo(view));
        QCOMPARE(step->restartNote()->text(),
            QStringLiteral("Apps that were already open must be restarted before Scrivlet can read them."));
        QCOMPARE(view->step(), OnboardingStep::Permission); // never moves on by itself

        // Switched off elsewhere: waiting again.
        welcome.scene.fake.accessibility.setEnabled(false);
        permissions.refresh();
        QTRY_VERIFY(step->waitingRow()->isVisibleTo(view));
        QVERIFY(step->turnOnButton()->isVisibleTo(view));
    }

    void laterMovesOnWithoutPermission()
    {
        WelcomeScene welcome;
        welcome.scene.fake.accessibility.setEnabled(false);
        welcome.scene.state.permissions().refresh();
        QTRY_VERIFY(!welcome.scene.state.permissions().isTrusted());
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        auto* step = qobject_cast<PermissionStep*>(goTo(view, OnboardingStep::Permission));
        QTest::mouseClick(step->laterButton(), Qt::LeftButton);
        QTRY_COMPARE(view->step(), OnboardingStep::Model);
    }

    void theRecorderMovesAndRefusesCombinations()
    {
        WelcomeScene welcome;
        ActionStore& actions = welcome.scene.state.actions();
        const KeyCombo ctrlAltK {40, 0x1800, QStringLiteral("K")};
        actions.setShortcut(ctrlAltK, QStringLiteral("shorter"));
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        auto* step = qobject_cast<ShortcutStep*>(goTo(view, OnboardingStep::Shortcut));
        ShortcutRecorder* recorder = step->recorder();
        QCOMPARE(recorder->combo(), std::optional(defaultFixShortcut()));

        // Another action's keys move to the fix action.
        recorder->startRecording();
        QTest::keyClick(recorder->mainButton(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(actions.action(QStringLiteral("fix"))->shortcut, std::optional(ctrlAltK));
        QCOMPARE(actions.action(QStringLiteral("shorter"))->shortcut, std::nullopt);
        QCOMPARE(step->keycaps()->keys(), ctrlAltK.displayParts());

        // The palette's keys are refused; the fix action keeps its own.
        recorder->startRecording();
        QTest::keyClick(recorder->mainButton(), Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(recorder->message().has_value());
        QVERIFY(recorder->message()->endsWith(QStringLiteral(" opens quick actions.")));
        QCOMPARE(actions.action(QStringLiteral("fix"))->shortcut, std::optional(ctrlAltK));
        recorder->stopRecording();

        // Cleared: no caps, and the practice page still names Ctrl+Alt+G.
        QTest::mouseClick(recorder->removeButton(), Qt::LeftButton);
        QCOMPARE(actions.action(QStringLiteral("fix"))->shortcut, std::nullopt);
        QVERIFY(!step->keycaps()->isVisibleTo(view));
    }

    void thePreviewSwitchWritesAtOnce()
    {
        WelcomeScene welcome;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        auto* step = qobject_cast<ShortcutStep*>(goTo(view, OnboardingStep::Shortcut));
        Preferences& prefs = welcome.scene.state.prefs();
        QVERIFY(step->previewSwitch()->isChecked());
        QTest::mouseClick(step->previewSwitch(), Qt::LeftButton);
        QCOMPARE(prefs.replaceMode(), ReplaceMode::Instant);
        prefs.setReplaceMode(ReplaceMode::Preview);
        QVERIFY(step->previewSwitch()->isChecked());
    }

    void openAtLoginIsAppliedOnlyByContinue()
    {
        QTemporaryDir autostart;
        const QString executable = QStringLiteral("/opt/Scrivlet/bin/scrivlet");
        const QString entry = autostartFilePath(autostart.path());
        WelcomeScene welcome;
        welcome.scene.context.autostart.setEnabled
            = [&](bool enabled) { return setLaunchAtLogin(enabled, autostart.path(), executable); };
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);

        // On by default: Continue writes the autostart entry.
        auto* step = qobject_cast<ShortcutStep*>(goTo(view, OnboardingStep::Shortcut));
        QVERIFY(step->loginSwitch()->isChecked());
        QVERIFY(!QFile::exists(entry));
        QTest::mouseClick(step->primaryButton(), Qt::LeftButton);
        QTRY_COMPARE(view->step(), OnboardingStep::Practice);
        QVERIFY(QFile::exists(entry));

        // Switched off and left with Back: nothing changes.
        view->back();
        step = qobject_cast<ShortcutStep*>(view->stepView());
        QVERIFY(step->loginSwitch()->isChecked()); // a fresh page starts on again
        QTest::mouseClick(step->loginSwitch(), Qt::LeftButton);
        QVERIFY(!step->openAtLogin());
        view->back();
        QVERIFY(QFile::exists(entry));

        // Switched off and Continue: the entry goes.
        view->next();
        step = qobject_cast<ShortcutStep*>(view->stepView());
        QTest::mouseClick(step->loginSwitch(), Qt::LeftButton);
        QTest::mouseClick(step->primaryButton(), Qt::LeftButton);
        QTRY_COMPARE(view->step(), OnboardingStep::Practice);
        QVERIFY(!QFile::exists(entry));
    }

    void aFailedAutostartDoesNotStopTheGuide()
    {
        WelcomeScene welcome;
        welcome.scene.autostart.failure = AutostartError {AutostartError::Kind::CannotWrite, QStringLiteral("No room")};
        welcome.scene.context.autostart = welcome.scene.autostart.access();
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        auto* step = goTo(view, OnboardingStep::Shortcut);
        QTest::mouseClick(step->primaryButton(), Qt::LeftButton);
        QTRY_COMPARE(view->step(), OnboardingStep::Practice);
        QCOMPARE(welcome.scene.autostart.requests, QList<bool> {true});
    }

    void practiceStatus_data()
    {
        using Look = PracticeStatus::Look;
        using State = LocalModelStore::State;
        QTest::addColumn<bool>("done");
        QTest::addColumn<std::optional<EngineDescription>>("usable");
        QTest::addColumn<std::optional<State>>("downloading");
        QTest::addColumn<PracticeStatus>("status");
        const EngineDescription local {.shortName = QStringLiteral("Qwen3 4B"),
            .place = QStringLiteral("On this computer"),
            .kind = EngineDescription::Kind::Local};
        const EngineDescription cloud {.shortName = QStringLiteral("gpt-4o"),
            .place = QStringLiteral("OpenAI"),
            .kind = EngineDescription::Kind::Cloud};
        const PracticeStatus fixed {
            QStringLiteral("Fixed right where you typed it."), QStringLiteral("checkmark.circle.fill"), Look::Success};
        QTest::newRow("done wins") << true << std::optional(local) << std::optional(State::downloading(1, 2, 0))
                                   << fixed;
        QTest::newRow("local") << false << std::optional(local) << std::optional<State>()
                               << PracticeStatus {QStringLiteral("Using Qwen3 4B · On this computer"),
                                      QStringLiteral("cpu"), Look::Muted};
        QTest::newRow("cloud") << false << std::optional(cloud) << std::optional<State>()
                               << PracticeStatus {
                                      QStringLiteral("Using gpt-4o · OpenAI"), QStringLiteral("cloud"), Look::Muted};
        QTest::newRow("37.9 %") << false << std::optional<EngineDescription>()
                                << std::optional(State::downloading(379, 1000, 5))
                                << PracticeStatus {
                                       QStringLiteral("Qwen3 4B Instruct is still downloading (37%). Try it "
                                                      "once it’s ready."),
                                       QStringLiteral("arrow.down.circle"), Look::Muted};
        QTest::newRow("total not told") << false << std::optional<EngineDescription>()
                                        << std::optional(State::downloading(5000, 0, 5))
                                        << PracticeStatus {
                                               QStringLiteral("Qwen3 4B Instruct is still downloading (0%). "
                                                              "Try it once it’s ready."),
                                               QStringLiteral("arrow.down.circle"), Look::Muted};
        QTest::newRow("nothing") << false << std::optional<EngineDescription>() << std::optional<State>()
                                 << PracticeStatus {QStringLiteral("Pick a model first to try it."),
                                        QStringLiteral("exclamationmark.circle"), Look::Warning};
    }

    void practiceStatus()
    {
        QFETCH(bool, done);
        QFETCH(std::optional<EngineDescription>, usable);
        QFETCH(std::optional<LocalModelStore::State>, downloading);
        QFETCH(PracticeStatus, status);
        std::optional<std::pair<QString, LocalModelStore::State>> first;
        if (downloading)
            first = std::pair(QStringLiteral("Qwen3 4B Instruct"), *downloading);
        QCOMPARE(scrivlet::practiceStatus(done, usable, first), status);
    }

    void practiceNoticesOnlyFixesAfterItWasShown()
    {
        WelcomeScene welcome;
        AppState& state = welcome.scene.state;
        state.setPracticeFixCount(2); // an earlier practice fix in this run
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        auto* step = qobject_cast<PracticeStep*>(goTo(view, OnboardingStep::Practice));
        QCOMPARE(step->editor()->toPlainText(), practiceSample());
        QCOMPARE(practiceSample().size(), 140);
        QCOMPARE(practiceSample().toUtf8().size(), 142);
        QCOMPARE(step->editor()->accessibleName(), QStringLiteral("Practice text"));
        QCOMPARE(step->editor()->height(), 96);
        QVERIFY(!step->isDone());
        QCOMPARE(step->stepLayout()->titleLabel()->text(), QStringLiteral("Give it a try"));
        QCOMPARE(step->finishButton()->text(), QStringLiteral("Finish setup"));
        QCOMPARE(step->statusLine()->text(), QStringLiteral("Pick a model first to try it."));

        state.setPracticeFixCount(3);
        QVERIFY(step->isDone());
        QCOMPARE(step->stepLayout()->titleLabel()->text(), QStringLiteral("You did it! 🎉"));
        QCOMPARE(step->stepLayout()->subtitleLabel()->text(),
            QStringLiteral(
                "That’s all there is to it. Press Ctrl+Z to undo, or try another action from the system tray."));
        QCOMPARE(step->finishButton()->text(), QStringLiteral("Finish"));
        QCOMPARE(step->statusLine()->text(), QStringLiteral("Fixed right where you typed it."));

        // Back and forth: waiting again until a new fix.
        view->back();
        view->next();
        step = qobject_cast<PracticeStep*>(view->stepView());
        QCOMPARE(step->startCount(), 3);
        QVERIFY(!step->isDone());
    }
};

QTEST_MAIN(GuideStepsTest)
#include "test_guide_steps.moc"
