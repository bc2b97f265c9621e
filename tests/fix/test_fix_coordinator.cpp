/*
 * Drives a fix coordinator from a shortcut, link or palette choice to its end and checks what the
 * user is left with: the field's text, the clipboard, the toasts, the history record and the
 * session. A test builds a CoordinatorScene, arranges its fakes, starts a run and lets the event
 * loop settle before it compares. Where the world has to change between the reading of the
 * selection and the writing back, the scripted reply is held, the change is made, and only then is
 * the reply released. Two tests put a real engine on a loopback server and real preview panels in
 * place of the scripted ones, to see how a reply without end is stopped.
 */
#include "CoordinatorScene.h"
#include "app/DesktopFixPanels.h"
#include "engines/OpenAICompatibleEngine.h"
#include "palette/PreviewContent.h"
#include "palette/PreviewView.h"
#include "palette/StreamingText.h"
#include "support/LoopbackHttpServer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

using scrivlet::test::LoopbackHttpServer;
using scrivlet::test::LoopbackResponse;

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// The model's answer for the selected "teh", and the field once it is written back.
const QString reply = QStringLiteral("the");
// The scene's field starts as "Fix teh text" with three characters selected from position 4, so
// this value is that text with only the selection replaced. Tests where nothing may be written
// compare with the starting text instead.
const QString fixed = QStringLiteral("Fix the text");

// Gives an empty string when there is no toast, so a comparison fails with both titles printed
// instead of reading an empty optional. Tests that fetch a column into a local called title have
// to call this as ::title, because the local hides it.
QString title(const std::optional<ToastView>& toast)
{
    return toast ? toast->title : QString();
}

// The key a paste posts, in the form the fake keyboard records it. Tests compare with it both to
// react at the moment of the paste and to prove that no paste went out.
FakeKeyboard::PostedKey withControlV()
{
    return {layoutV, control};
}

// Returns a factory and not an engine, since the coordinator asks for its engine only once a run
// gets that far. The address is copied into the lambda, so the factory holds no reference to the
// server object; the server still has to be listening when the engine sends its request.
std::function<std::unique_ptr<TextEngine>()> engineOn(const LoopbackHttpServer& server)
{
    return [baseUrl = server.baseUrl()] {
        return std::make_unique<OpenAICompatibleEngine>(QStringLiteral("Acme AI"), baseUrl, QStringLiteral("sk-test"),
            QStringLiteral("m"), QMap<QString, QString>(), false, true);
    };
}

// Notes what the preview's text had cost when an Escape press reaches the program.
class EscapeWatch : public QObject
{
public:
    explicit EscapeWatch(const StreamingText* streaming)
        : m_streaming(streaming)
    {
        // A filter on the application object sees events before the widget they are meant for, so
        // the work is read before the Escape has had any effect. It has to be in place before the
        // key is posted. Qt drops the filter by itself when this object is destroyed at the end of
        // the test.
        qApp->installEventFilter(this);
    }

    // Empty until an Escape arrives, so the test can poll it to learn that the key was delivered
    // as well as to read the value.
    std::optional<StreamingText::Work> workAtEscape;

protected:
    // Passes the event on through the base class, which filters nothing out, so the Escape still
    // reaches the preview and stops the run. Returning true here would swallow the key and the
    // test would wait in vain.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first Escape is noted. One press can pass this filter several times on its way
        // through windows and parent widgets, and a later sighting could show work done after the
        // key had already arrived.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
            && !workAtEscape && m_streaming)
            workAtEscape = m_streaming->work();
        return QObject::eventFilter(watched, event);
    }

private:
    // Turns null if the text widget is deleted with its preview, so an Escape that comes after
    // that is simply not measured.
    QPointer<const StreamingText> m_streaming;
};

} // namespace

// Qt Test runs the private slots one by one, and a slot named like a test with _data added
// supplies that test's rows: the test then runs once per row. The class has no fields, so whatever
// a test needs it builds itself and nothing carries over to the next one. A new test needs its
// slot declared here, or it is never run.
class TestFixCoordinator : public QObject
{
    Q_OBJECT

private slots:
    void instantFixReplacesTheSelectionRecordsAndConfirms();
    void refusalsStopTheRunWithTheirToast_data();
    void refusalsStopTheRunWithTheirToast();
    void noUsableEngineSendsTheUserToTheModels();
    void aPressWhileCapturingIsIgnored();
    void failuresEndInTheirRecovery_data();
    void failuresEndInTheirRecovery();
    void aFailedInstantRunSaysWhyAndSounds();
    void anEmptyReplyIsAFailure();
    void anEndlessReplyIsStoppedAndTheTextKept_data();
    void anEndlessReplyIsStoppedAndTheTextKept();
    void escapeStopsAStreamingReplyAtOnce();
    void withoutAnAccessibilityBusAFixGoesThroughTheClipboard();
    void aCancelledRunIsSilent();
    void aNewRunStopsTheStreamingOne();
    void anUnchangedTextLooksGoodAlready();
    void confirmationTitles_data();
    void confirmationTitles();
    void anAppThatDoesNotComeBackKeepsTheResultOnTheClipboard();
    void theConfirmationPromisesOnlyTheUndoThatWorks_data();
    void theConfirmationPromisesOnlyTheUndoThatWorks();
    void aPasteThatWentInElsewhereIsToldAsTheFieldShowsIt_data();
    void aPasteThatWentInElsewhereIsToldAsTheFieldShowsIt();
    void aSelectionThatChangedMeanwhileIsNotReplaced_data();
    void aSelectionThatChangedMeanwhileIsNotReplaced();
    void aWriteBackThatSendsNothingSaysWhy_data();
    void aWriteBackThatSendsNothingSaysWhy();
    void aTerminalsResultIsOnlyShownToBeCopied();
    void theRecordAndCountsOfARun();
    void onlyPlainFixRunsAreLearned();
    void previewModeWaitsForReplace();
    void aFixStartedByALinkWaitsInThePreviewEvenInInstantMode();
    void aSecondReplaceWhileWritingDoesNothing();
    void previewFollowUpsRunOnTheSameCapture();
    void recoveriesOpenTheirPlace();
    void theAlertOpensTheDesktopsSettingsOnlyWhenTheSwitchStaysOff_data();
    void theAlertOpensTheDesktopsSettingsOnlyWhenTheSwitchStaysOff();
    void copyResultKeepsTheSession();
    void aPasteOverAnUnreadableClipboardIsNotMade();
    void shortcutsFollowActionsPauseAndRecorders();
    void thePaletteOpensOnTheSelectionAndRunsTheChoice();
    void thePaletteSaysNothingIsSelectedItself();
    void thePaletteSaysWhyTheSelectionWasNotRead_data();
    void thePaletteSaysWhyTheSelectionWasNotRead();
    void rememberingFromThePaletteConfirmsTheKind();
    void thePaletteShortcutComesAfterTheKeysTypedForThePalette_data();
    void thePaletteShortcutComesAfterTheKeysTypedForThePalette();
    void thePaletteOpenedAgainAsItClosesReadsTheAppItWasOver();
    void aPressOverThePreviewReadsTheAppOnceTheWindowManagerGivesItBack();
};

void TestFixCoordinator::instantFixReplacesTheSelectionRecordsAndConfirms()
{
    CoordinatorScene scene;
    // No replace mode is set here, so the run follows the default, which another test asserts to
    // be the instant one. The call starts the run and waits for it to finish; its result is
    // checked because the comparisons below mean nothing if the run was still going.
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));

    QCOMPARE(scene.field->text, std::optional(fixed));
    // The user's clipboard is unchanged because this run writes over the accessibility bus and
    // needs no paste.
    QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    QCOMPARE(scene.state.history().records().size(), 1);
    QVERIFY(scene.state.history().records().first().replaced);
    // "teh" became "the", one changed word, so the plain fix action counts one typo. The same
    // number appears in the confirmation's title below.
    QCOMPARE(scene.state.stats().typosToday(), 1);
    QVERIFY(!scene.coordinator.session());
    QVERIFY(!scene.state.isWorking());
    // Nothing is held any more, and the list of reasons has a single entry: the run kept the
    // computer awake once and gave that up when it ended.
    QVERIFY(scene.sleepInhibitor.held.isEmpty());
    QCOMPARE(scene.sleepInhibitor.reasons, QStringList {QStringLiteral("Rewriting selected text")});

    // The sticky working toast first, replaced by the confirmation.
    QCOMPARE(scene.feedback.toasts.size(), 2);
    const ShownToast working = scene.feedback.toasts.first();
    QCOMPARE(working.view.style, Toast::Style::Working);
    QVERIFY(working.sticky);
    QCOMPARE(working.view.title, QStringLiteral("Fix spelling & grammar…"));
    QVERIFY(working.view.detail->endsWith(QStringLiteral(" · OpenAI")));
    const ShownToast confirmation = scene.feedback.toasts.last();
    QCOMPARE(confirmation.view.title, QStringLiteral("Fixed 1 typo"));
    // Written over the bus: two steps for the app's undo.
    QCOMPARE(confirmation.view.detail, QStringLiteral("Copy the original from Recent Fixes in the tray menu"));
    QCOMPARE(confirmation.duration, Toast::successDuration);
    QVERIFY(scene.sounds.played.isEmpty());
}

// The situation column picks which fake the test tampers with, and the rest is what the toast must
// say. A situation the test does not recognise would leave the scene untouched, so the fix would
// succeed and the row would fail on its number of toasts.
void TestFixCoordinator::refusalsStopTheRunWithTheirToast_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("wholeFieldMode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");

    QTest::newRow("paused") << "paused" << false << "Scrivlet is paused"
                            << "Resume it from the system tray.";
    QTest::newRow("switched off") << "switched off" << false << "Scrivlet is off in Editor"
                                  << "Turn it on in Settings › Apps.";
    QTest::newRow("switched off, no name") << "switched off, no name" << false << "Scrivlet is off in this app"
                                           << "Turn it on in Settings › Apps.";
    QTest::newRow("password field") << "password field" << false << "Password fields are always skipped"
                                    << "";
    QTest::newRow("nothing selected") << "nothing selected" << false << "Select some text first"
                                      << "";
    // The same situation as the row above, with only the preference for an empty selection
    // changed. The field is empty too, so even the whole-field mode finds no text to work on, and
    // the toast adds a hint for that mode.
    QTest::newRow("nothing selected, whole field mode") << "nothing selected" << true << "Select some text first"
                                                        << "Or click into a text field.";
    QTest::newRow("clipboard owner silent") << "clipboard unreadable" << false << "Nothing was changed"
                                            << "The app holding your clipboard didn’t answer in time.";
    QTest::newRow("another window has the keyboard") << "another window" << false << "Nothing was changed"
                                                     << "Another window took the keyboard before your text was copied.";
    QTest::newRow("a key still held") << "key held" << false << "Nothing was changed"
                                      << "A key was still held down when your text was to be copied. Let go of the "
                                         "keys and try again.";
}

// Each row ends before an engine is made. The scene is spoiled in one way, a plain fix is started,
// and the same checks then hold for all rows: one toast, no session, no record, no key posted and
// the user's clipboard as it was.
void TestFixCoordinator::refusalsStopTheRunWithTheirToast()
{
    QFETCH(QString, situation);
    QFETCH(bool, wholeFieldMode);
    QFETCH(QString, title);
    QFETCH(QString, detail);

    CoordinatorScene scene;
    scene.state.prefs().setEmptySelection(
        wholeFieldMode ? EmptySelectionBehavior::WholeField : EmptySelectionBehavior::Nothing);
    // The end of the pause is reckoned from the scene's clock, the one the program under test is
    // given, so the test does not depend on the real time of day.
    if (situation == QLatin1String("paused"))
        scene.state.setPausedUntil(scene.clock.now().addSecs(600));
    // The prefix matches both switched-off rows. The rule names the editor's desktop entry, and it
    // still has to stop the run in the second row, where the app in front has lost its name and
    // the toast falls back to "this app".
    if (situation.startsWith(QLatin1String("switched off")))
        scene.state.apps().setRule({editor.desktopEntryId, editor.name, false});
    if (situation == QLatin1String("switched off, no name"))
        scene.fake.workspace.front->name.clear();
    if (situation == QLatin1String("password field"))
        scene.field->elementRole = AccessibleRole::PasswordField;
    if (situation == QLatin1String("clipboard unreadable")) {
        // Read by copying, but the user's clipboard cannot be taken aside.
        scene.field->selection.reset();
        scene.fake.clipboard.unreadable = ClipboardReadFailure::NoAnswer;
    }
    if (situation == QLatin1String("key held")) {
        // Read by copying, but the user holds a key past the wait for its release.
        scene.field->selection.reset();
        scene.fake.keyboard.holdFor(-1);
    }
    if (situation == QLatin1String("another window")) {
        // Read by copying, but the user is in another window by the time the copy is due.
        scene.field->selection.reset();
        // Any window id other than the editor's will do; adding one gives such an id without
        // picking a number that might be the editor's own.
        scene.fake.keyboard.focusedWindow = editor.window + 1;
    }
    if (situation == QLatin1String("nothing selected")) {
        // Text could come from three places: the selection, the field as a whole, and a copy made
        // by key. All three are emptied, since one left filled would give the run something to fix
        // and there would be no refusal.
        scene.field->selection = TextRange {4, 0};
        scene.field->text = QString();
        scene.copies.reset();
    }

    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));

    // Exactly one toast means the refusal was not preceded by the working toast, so the run was
    // turned away before it showed itself as started.
    QCOMPARE(scene.feedback.toasts.size(), 1);
    const ToastView toast = scene.feedback.toasts.first().view;
    QCOMPARE(toast.title, title);
    QCOMPARE(toast.detail.value_or(QString()), detail);
    // No engine was made, so no text of the user's left for a model in a run that was refused.
    QCOMPARE(scene.script.made, 0);
    QVERIFY(!scene.coordinator.session());
    QVERIFY(scene.state.history().records().isEmpty());
    QVERIFY(scene.fake.keyboard.posted().isEmpty());
    QCOMPARE(scene.fake.clipboard.contents(), scene.users);
}

void TestFixCoordinator::noUsableEngineSendsTheUserToTheModels()
{
    CoordinatorScene scene;
    // With no default engine there is nothing to run the action on. The run ends with a toast, and
    // the settings open once, at the models, so the user lands where the problem can be solved.
    scene.state.prefs().setDefaultEngine(std::nullopt);
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));

    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Pick a model first"));
    QCOMPARE(scene.feedback.lastToast()->detail, QStringLiteral("Download one, or add a provider key."));
    QCOMPARE(scene.feedback.toasts.last().anchor, std::optional(screenRect(QRect(140, 205, 30, 20))));
    QCOMPARE(scene.feedback.settings, QList<SettingsPane> {SettingsPane::Models});
    QVERIFY(!scene.coordinator.session());
}

void TestFixCoordinator::aPressWhileCapturingIsIgnored()
{
    CoordinatorScene scene;
    // No selection over the bus: the capture copies, and waits for the app, which answers a
    // moment later.
    scene.field->selection.reset();
    // The scene's own handler is copied before the member is replaced, because the new one still
    // has to call it. Calling the member from inside the lambda would make it call itself.
    const auto onPost = scene.fake.keyboard.onPost;
    scene.fake.keyboard.onPost = [&scene, onPost](const FakeKeyboard::PostedKey& key) {
        // The app's answer to the copy is put off by 20 ms, which leaves a gap where the capture
        // is still waiting. The timer belongs to the fake clipboard, so it is dropped if the scene
        // goes first.
        QTimer::singleShot(20, &scene.fake.clipboard, [onPost, key] { onPost(key); });
    };
    // Uses run() without settling, because the second press has to come while the capture is
    // pending. The check after it proves the test really is in that gap.
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    QVERIFY(scene.coordinator.isCapturing());
    scene.coordinator.run(scene.action(QStringLiteral("shorter")));
    QVERIFY(scene.settle());

    // One engine made and one record with the first action's id: the second press was dropped,
    // neither queued for later nor put in place of the first.
    QCOMPARE(scene.script.made, 1);
    QCOMPARE(scene.state.history().records().size(), 1);
    QCOMPARE(scene.state.history().records().first().actionID, QStringLiteral("fix"));
}

// Pairs a failure with the way out offered for it. A problem with the key, the address or the
// provider's refusal leads to the providers, and a model missing on the computer leads to the
// models. What may pass by itself can be retried: 429 is a Retry, while 401 and 403 are not, as
// asking again with the same key would give the same answer.
void TestFixCoordinator::failuresEndInTheirRecovery_data()
{
    QTest::addColumn<StreamFailure>("failure");
    QTest::addColumn<FixSession::Recovery>("recovery");
    using Recovery = FixSession::Recovery;

    QTest::newRow("missing key") << StreamFailure(EngineError::missingKey("OpenAI")) << Recovery::OpenProviders;
    QTest::newRow("missing model") << StreamFailure(EngineError::missingModel("OpenAI")) << Recovery::OpenProviders;
    QTest::newRow("bad address") << StreamFailure(EngineError::badUrl("nowhere")) << Recovery::OpenProviders;
    QTest::newRow("401") << StreamFailure(EngineError::http(401, "no", "OpenAI")) << Recovery::OpenProviders;
    QTest::newRow("403") << StreamFailure(EngineError::http(403, "no", "OpenAI")) << Recovery::OpenProviders;
    QTest::newRow("429") << StreamFailure(EngineError::http(429, "slow down", "OpenAI")) << Recovery::Retry;
    QTest::newRow("unreachable") << StreamFailure(EngineError::unreachable("example.com", false)) << Recovery::Retry;
    QTest::newRow("not downloaded") << StreamFailure(EngineError::modelNotDownloaded("Qwen")) << Recovery::OpenModels;
    QTest::newRow("load failed") << StreamFailure(EngineError::modelLoadFailed("Qwen")) << Recovery::OpenModels;
    QTest::newRow("too long") << StreamFailure(EngineError::textTooLong(100, "Qwen")) << Recovery::OpenProviders;
    QTest::newRow("on-device") << StreamFailure(EngineError::onDeviceUnavailable("no")) << Recovery::OpenModels;
    QTest::newRow("generation") << StreamFailure(EngineError::generationFailed("boom")) << Recovery::Retry;
    QTest::newRow("empty") << StreamFailure(EngineError::emptyReply()) << Recovery::Retry;
    QTest::newRow("truncated") << StreamFailure(EngineError::truncated()) << Recovery::Retry;
    QTest::newRow("transport") << StreamFailure(TransportError {5, true, "timed out"}) << Recovery::Retry;
}

void TestFixCoordinator::failuresEndInTheirRecovery()
{
    QFETCH(StreamFailure, failure);
    QFETCH(FixSession::Recovery, recovery);

    // The mapping is checked alone first, so a wrong entry shows up here and not somewhere inside
    // a whole run.
    QCOMPARE(FixCoordinator::recoveryFor(failure), recovery);

    // The same through a run in preview mode: the session shows the message and the recovery.
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    // Without pieces the scripted reply fails before any text has streamed in, so the session
    // holds nothing but the failure.
    scene.script.pieces.clear();
    scene.script.failure = failure;
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));
    QVERIFY(scene.coordinator.session());
    // The phase carries both the message and the recovery, so one comparison covers the words
    // shown and the button offered. In preview mode the session itself tells of the failure, hence
    // no toast below.
    QCOMPARE(scene.coordinator.session()->phase(), FixSession::Phase::failed(userMessage(failure), recovery));
    QVERIFY(scene.feedback.toasts.isEmpty());
}

void TestFixCoordinator::aFailedInstantRunSaysWhyAndSounds()
{
    CoordinatorScene scene;
    scene.state.prefs().setPlaySound(true);
    // Here the engine cannot even be made, an earlier point of failure than a reply that breaks
    // off. In instant mode there is no preview to show the message, so a toast says it and, with
    // sounds switched on, the failure sound plays.
    scene.script.cannotMake = EngineError::modelNotDownloaded(QStringLiteral("Qwen3 4B Instruct"));
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));

    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Couldn’t finish"));
    QCOMPARE(scene.feedback.lastToast()->detail,
        EngineError::modelNotDownloaded(QStringLiteral("Qwen3 4B Instruct")).message());
    QCOMPARE(scene.feedback.toasts.last().duration, Toast::warningDuration);
    QCOMPARE(scene.sounds.played, QList<EventSound> {EventSound::Failed});
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    // A run that failed leaves no record, unlike one whose result could not be written back: that
    // one is recorded and marked as not replaced.
    QVERIFY(scene.state.history().records().isEmpty());
    QVERIFY(!scene.state.isWorking());
}

void TestFixCoordinator::anEndlessReplyIsStoppedAndTheTextKept_data()
{
    QTest::addColumn<bool>("preview");
    QTest::newRow("instant") << false;
    QTest::newRow("preview on screen") << true;
}

// A server that streams without end: the fix stops reading at the reply's limit, says why and
// leaves the selection as it was, long before the transfer's own time limit. The preview on screen
// keeps up with the stream and ends the same way.
void TestFixCoordinator::anEndlessReplyIsStoppedAndTheTextKept()
{
    QFETCH(bool, preview);
    // Declared before the scene, so it is destroyed after it and the engine does not lose its
    // server while the scene is still there.
    LoopbackHttpServer server;
    server.respondWith(LoopbackResponse::endlessChatReply());
    CoordinatorScene scene;
    // The panels are built from the scene's actions and preferences, so they can only come after
    // it.
    DesktopFixPanels panels(scene.state.actions(), scene.state.prefs(), [] { return std::nullopt; });
    if (preview) {
        scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
        // Makes the scene's fake panels show the session in the real ones too, so the widgets the
        // user would see can be examined below.
        scene.panels.shows = &panels;
    }
    scene.script.realEngine = engineOn(server);
    scene.coordinator.run(scene.action(QStringLiteral("fix")), std::nullopt, std::nullopt);
    // Waiting for "not working" alone could end at once, before the run has begun to work. Asking
    // for the engine as well makes sure it started first. The limit is 60 seconds because the
    // reply has to be read up to its full length.
    QTRY_VERIFY_WITH_TIMEOUT(scene.script.made == 1 && !scene.state.isWorking(), 60'000);
    if (preview) {
        const std::shared_ptr<FixSession> session = scene.coordinator.session();
        QCOMPARE(session->phase(), FixSession::Phase::failed(replyTooLong().message(), FixSession::Recovery::Retry));
        // Looks past the session at the widget: the panel's content must have turned from the
        // streaming text to the failure, with the same message in its label.
        auto* view = qobject_cast<PreviewView*>(panels.previewPanel()->content());
        QCOMPARE(view->content()->kind(), PreviewContent::Kind::Failed);
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("failureMessage"))->text(), replyTooLong().message());
    } else {
        QCOMPARE(scene.feedback.lastToast()->detail, replyTooLong().message());
    }
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    QVERIFY(scene.state.history().records().isEmpty());
    // The server would go on sending for ever, so a closed connection proves that the engine hung
    // up and did not merely stop listening. It is polled because the closing takes further turns
    // of the event loop.
    QTRY_COMPARE(server.openConnections(), 0);
}

// Escape in the preview while an endless reply streams in stops the run at once: a press that
// arrives while a batch of pieces is being read waits for no more than one update of the text,
// however long the text already is.
void TestFixCoordinator::escapeStopsAStreamingReplyAtOnce()
{
    LoopbackHttpServer server;
    server.respondWith(LoopbackResponse::endlessChatReply());
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    DesktopFixPanels panels(scene.state.actions(), scene.state.prefs(), [] { return std::nullopt; });
    scene.panels.shows = &panels;
    scene.script.realEngine = engineOn(server);
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    // The session exists before its panel needs to be on screen, so both are awaited; without a
    // visible panel there would be nothing for the Escape to reach.
    QTRY_VERIFY(scene.coordinator.session() && panels.isPreviewVisible());
    const std::shared_ptr<FixSession> session = scene.coordinator.session();
    // Over 50,000 characters, so that an update of the text is costly enough to notice. With a
    // short reply the key would get through quickly whether or not updates pile up before it.
    QTRY_VERIFY_WITH_TIMEOUT(session->streamed().size() > 50'000, 60'000);
    const auto* streaming = panels.previewPanel()->findChild<StreamingText*>();
    QVERIFY(streaming);

    // The press is queued from inside the reading of a piece, as a key that comes meanwhile is.
    EscapeWatch watch(streaming);
    // The count of text updates at the moment the key is queued. The watch notes the same count
    // when the key is delivered, and the difference is the work that went ahead of the key.
    StreamingText::Work atPress;
    // Declared apart from the connect call because the lambda refers to it and must be able to cut
    // the very connection that calls it.
    QMetaObject::Connection once;
    once = connect(session.get(), &FixSession::streamedChanged, this, [&] {
        // Cut first, so only one piece posts an Escape. More pieces arrive before the key is
        // delivered, and without this each of them would queue another key and take a new reading
        // of the count.
        disconnect(once);
        atPress = streaming->work();
        // There may be no focused widget, for example when the platform never made the window
        // active. The key then goes to the preview's panel itself.
        QWidget* focused = QApplication::focusWidget();
        // Posting queues the key behind the piece now being handled, as a real press would be.
        // Sending it directly would deliver it inside this handler and there would be no wait to
        // measure. Qt takes ownership of the posted event and deletes it.
        QCoreApplication::postEvent(
            focused ? focused : panels.previewPanel(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    QTRY_VERIFY(watch.workAtEscape);
    // Counts how many updates ran between queueing and delivery. With 400 updates at the press,
    // 400 or 401 on arrival passes and 402 fails. The bound is on the number of updates and not on
    // time, so a slow machine does not upset it.
    QVERIFY2(watch.workAtEscape->texts - atPress.texts <= 1,
        qPrintable(
            QStringLiteral("%1 updates of the text before the key").arg(watch.workAtEscape->texts - atPress.texts)));
    QTRY_VERIFY(!scene.state.isWorking());
    QVERIFY(!scene.coordinator.session());
    QVERIFY(!panels.isPreviewVisible());
    // The session is left in the working phase: a stopped run is neither done nor failed, and so
    // it has no message to show. The test's own pointer keeps the session alive for this check
    // after the coordinator has let it go.
    QCOMPARE(session->phase(), FixSession::Phase::working());
    QVERIFY(scene.feedback.toasts.isEmpty());
    QTRY_COMPARE(server.openConnections(), 0);
}

// With no accessibility bus to reach there is nothing to allow: the fix reads the selection by
// copying and pastes the result, and no permission alert comes up.
void TestFixCoordinator::withoutAnAccessibilityBusAFixGoesThroughTheClipboard()
{
    CoordinatorScene scene;
    // Three things go together: the bus cannot be reached, it counts as switched off, and no
    // application is listed on it. The only way left to the selection is a copy by key.
    scene.fake.accessibility.available = false;
    scene.fake.accessibility.setEnabledQuietly(false);
    scene.fake.accessibility.applications.clear();
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));
    QCOMPARE(scene.feedback.alerts, 0);
    QCOMPARE(scene.state.history().records().size(), 1);
    // The bus had nothing to offer, so the recorded original can only have come from the copy.
    QCOMPARE(scene.state.history().records().first().original, QStringLiteral("teh"));
    QVERIFY(scene.state.history().records().first().replaced);
}

void TestFixCoordinator::anEmptyReplyIsAFailure()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    // The reply is not empty as it arrives: it has a block of thinking and some white space.
    // Neither is an answer, so what is left is empty and the run must fail instead of replacing
    // the selection with nothing.
    scene.script.pieces = {QStringLiteral("<think>hmm</think>"), QStringLiteral("  \n")};
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));
    QCOMPARE(scene.coordinator.session()->phase(),
        FixSession::Phase::failed(EngineError::emptyReply().message(), FixSession::Recovery::Retry));
}

void TestFixCoordinator::aCancelledRunIsSilent()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    scene.state.prefs().setPlaySound(true);
    // With the reply held the run stays in its working phase, which gives the test time to cancel
    // it.
    scene.script.hold = true;
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    QTRY_VERIFY(scene.state.isWorking());
    QCOMPARE(scene.panels.previewSessions.size(), 1);
    // Keeps a share in the session, so its phase can still be read after the coordinator has
    // dropped it.
    const std::shared_ptr<FixSession> session = scene.panels.previewSessions.first();

    scene.coordinator.closePreview(true);
    QVERIFY(!scene.coordinator.session());
    QVERIFY(!scene.state.isWorking());
    QVERIFY(!scene.panels.previewVisible);
    // Polled, while the checks before it are immediate: the session and the working state are gone
    // as soon as the preview closes, but the hold on sleep may be given up a few turns later.
    QTRY_VERIFY(scene.sleepInhibitor.held.isEmpty());

    // Cancelling leaves the phase at working. If it became a failure, the user would get a message
    // or a sound for something they did themselves, and the checks below rule out both.
    QCOMPARE(session->phase(), FixSession::Phase::working());
    QVERIFY(scene.feedback.toasts.isEmpty());
    QVERIFY(scene.sounds.played.isEmpty());
    QVERIFY(scene.state.history().records().isEmpty());
}

void TestFixCoordinator::aNewRunStopsTheStreamingOne()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    scene.script.hold = true;
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    // Waits until the first run has sent its request, so the follow-up interrupts a run that is
    // really under way and has its capture done.
    QTRY_COMPARE(scene.script.requests.size(), 1);
    const std::shared_ptr<FixSession> first = scene.coordinator.session();

    // A follow-up on the same capture (the preview's chip), while the first still waits.
    scene.script.hold = false;
    // Hands over the first session, whose capture the new run uses again. The hold has been lifted
    // by now, so only the second run gets an answer.
    scene.coordinator.switchAction(scene.action(QStringLiteral("shorter")), first);
    QVERIFY(scene.settle());

    QCOMPARE(first->phase(), FixSession::Phase::working());
    // The first session never receives text, even though the script answers from now on: its run
    // was stopped, not merely hidden behind the new one.
    QVERIFY(first->streamed().isEmpty());
    QCOMPARE(scene.coordinator.session()->action().id, QStringLiteral("shorter"));
    QCOMPARE(scene.coordinator.session()->phase(), FixSession::Phase::done());
    // Both sessions were shown, yet there is one record, because the run that was stopped leaves
    // none.
    QCOMPARE(scene.panels.previewSessions.size(), 2);
    QCOMPARE(scene.state.history().records().size(), 1);
}

void TestFixCoordinator::anUnchangedTextLooksGoodAlready()
{
    CoordinatorScene scene;
    // The model gives back exactly the selected text. There is nothing to write, so the record is
    // marked not replaced, but the run did finish and still counts as a fix for today.
    scene.script.pieces = {QStringLiteral("teh")};
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));

    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Looks good already"));
    QCOMPARE(scene.feedback.lastToast()->detail, QStringLiteral("Nothing needed changing."));
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    QCOMPARE(scene.state.history().records().size(), 1);
    QVERIFY(!scene.state.history().records().first().replaced);
    QCOMPARE(scene.state.stats().fixesToday(), 1);
}

// The rows start from "Teh text". Against "The text" one word differs, so one typo; against "The
// texts" both words differ, so two. Without a diff the count is 0 and takes the plural. Own words,
// or an action other than fix, give "Done:" with the action's name in lower case. Only the local
// and on-device kinds add "on this computer"; cloud and self-hosted add nothing.
void TestFixCoordinator::confirmationTitles_data()
{
    QTest::addColumn<QString>("actionID");
    QTest::addColumn<QString>("ownWords");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<EngineDescription::Kind>("kind");
    QTest::addColumn<QString>("title");
    using Kind = EngineDescription::Kind;

    QTest::newRow("one typo") << "fix"
                              << ""
                              << "The text" << Kind::Cloud << "Fixed 1 typo";
    QTest::newRow("no diff") << "fix"
                             << ""
                             << "" << Kind::SelfHosted << "Fixed 0 typos";
    QTest::newRow("two typos, local") << "fix"
                                      << ""
                                      << "The texts" << Kind::Local << "Fixed 2 typos on this computer";
    QTest::newRow("own words on fix") << "fix"
                                      << "make it loud"
                                      << "THE TEXT" << Kind::Cloud << "Done: fix spelling & grammar";
    QTest::newRow("translate, on-device")
        << "translate"
        << ""
        << "El texto" << Kind::OnDevice << "Done: translate to spanish on this computer";
}

void TestFixCoordinator::confirmationTitles()
{
    QFETCH(QString, actionID);
    QFETCH(QString, ownWords);
    QFETCH(QString, reply);
    QFETCH(EngineDescription::Kind, kind);
    QFETCH(QString, title);

    // A copy of the built-in action, so setting a target language here changes nothing outside
    // this row.
    WritingAction action = *WritingAction::builtIn(actionID);
    if (actionID == QLatin1String("translate"))
        action.targetLanguage = QStringLiteral("Spanish");
    EngineDescription engine;
    engine.kind = kind;
    TextCapture capture;
    capture.text = QStringLiteral("Teh text");
    // The session is put together by hand, with no scene and no run, because the title depends
    // only on what the session holds.
    FixSession session(
        capture, action, ownWords.isEmpty() ? std::nullopt : std::optional(ownWords), EngineChoice::onDevice(), engine);
    // An empty reply column means that no diff is set at all, which is a different case from a
    // diff that finds no changes.
    if (!reply.isEmpty())
        session.setDiff(TextDiff(capture.text, reply));
    QCOMPARE(FixCoordinator::confirmationTitle(session), title);
}

void TestFixCoordinator::anAppThatDoesNotComeBackKeepsTheResultOnTheClipboard()
{
    CoordinatorScene scene;
    scene.state.prefs().setUseMemory(true);
    scene.state.prefs().setPlaySound(true);
    // The capture happens with the editor in front; afterwards the user moved on and it refuses.
    scene.fake.workspace.onActivate = [](const RunningApplication&) {};
    scene.script.hold = true;
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    // The request goes out only after the selection has been read. Changing the app in front
    // before this point would make the run read the other app instead of failing to return to the
    // editor.
    QTRY_COMPARE(scene.script.requests.size(), 1);
    scene.fake.workspace.front
        = RunningApplication {QStringLiteral("org.example.Other"), QStringLiteral("Other"), 88, 9};
    scene.script.hold = false;
    QVERIFY(scene.settle());

    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Couldn’t switch back to Editor"));
    QCOMPARE(scene.feedback.lastToast()->detail,
        QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V."));
    // The result is not lost when the editor refuses to come forward: it takes the place of the
    // user's clipboard, as the toast says. The field stays as it was, and the record is marked not
    // replaced.
    QCOMPARE(scene.fake.clipboard.text(), std::optional(reply));
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    QVERIFY(!scene.state.history().records().first().replaced);
    QVERIFY(scene.state.memory().items().isEmpty());
    QVERIFY(scene.sounds.played.isEmpty());
    QVERIFY(!scene.coordinator.session());
}

// The result is due to be pasted, but the clipboard's owner does not answer by then: no key goes
// out, the user's clipboard stays, and the toast says nothing was changed and why.
void TestFixCoordinator::aPasteOverAnUnreadableClipboardIsNotMade()
{
    CoordinatorScene scene;
    scene.state.prefs().setInsertMethod(InsertMethod::Paste);
    scene.script.hold = true;
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    QTRY_COMPARE(scene.script.requests.size(), 1);
    // Set only now, when the selection has been read over the bus without touching the clipboard.
    // The first thing to need it is the paste, which has to put the user's contents aside before
    // it can offer the result.
    scene.fake.clipboard.unreadable = ClipboardReadFailure::OwnerGone;
    scene.script.hold = false;
    QVERIFY(scene.settle());

    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Nothing was changed"));
    QCOMPARE(scene.feedback.lastToast()->detail,
        QStringLiteral("The app holding your clipboard went away while it was read."));
    QVERIFY(scene.fake.keyboard.posted().isEmpty());
    // Unlike the other write-backs that fail, this one does not leave the result on the clipboard.
    // The contents there could not be saved, so putting the result in would have destroyed them.
    QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    QVERIFY(!scene.state.history().records().first().replaced);
    QVERIFY(!scene.coordinator.session());
}

// The first two rows differ in how the text was written, and with that in the undo they may offer:
// a paste is one step for Ctrl+Z, a change over the bus is not, so the tray's list is named
// instead. The remaining rows are pastes that failed or could not be confirmed, and in all of
// those the fixed text ends up on the clipboard.
void TestFixCoordinator::theConfirmationPromisesOnlyTheUndoThatWorks_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("over the bus") << "over the bus"
                                  << "Fixed 1 typo"
                                  << "Copy the original from Recent Fixes in the tray menu" << true;
    QTest::newRow("pasted") << "pasted"
                            << "Fixed 1 typo"
                            << "Ctrl+Z to undo" << true;
    // A busy app may still put in a paste it has not shown when the wait ends: the words say so,
    // never a bare "paste it" over a field that may come to hold the fix.
    const QString mayStillAppear = QStringLiteral(
        "The change may still appear. If it doesn’t, paste the fixed text from your clipboard with Ctrl+V.");
    QTest::newRow("paste never taken") << "paste never taken"
                                       << "Couldn’t confirm the change in Editor" << mayStillAppear << false;
    QTest::newRow("pasted, the field as before") << "paste not landed"
                                                 << "Couldn’t confirm the change in Editor" << mayStillAppear << false;
    QTest::newRow("another window has the keyboard at the paste")
        << "keyboard elsewhere at the paste"
        << "Another window took the keyboard"
        << "The fixed text is on your clipboard. Paste it with Ctrl+V." << false;
    QTest::newRow("an app whose paste only inserts, its cursor away from its selection")
        << "cursor elsewhere"
        << "The cursor in Editor is away from your selection, so nothing was replaced"
        << "The fixed text is on your clipboard. Paste it with Ctrl+V." << false;
}

// Nothing is reported as replaced that the app never took, and Ctrl+Z is promised only where one
// press gives the original back.
void TestFixCoordinator::theConfirmationPromisesOnlyTheUndoThatWorks()
{
    QFETCH(QString, written);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(bool, replaced);
    CoordinatorScene scene;
    if (written != u"over the bus")
        scene.state.prefs().setInsertMethod(InsertMethod::Paste);
    // Two stages of a paste can go wrong: the app may never ask the clipboard for the text, or ask
    // for it and leave the field as it was. Each flag blocks one stage, and both rows expect the
    // same careful words.
    scene.fetchesPaste = written != u"paste never taken";
    scene.pasteLands = written != u"paste not landed";
    // Can be set before the run because this capture goes over the bus and posts no key. The paste
    // is therefore the first step that cares which window has the keyboard.
    if (written == u"keyboard elsewhere at the paste")
        scene.fake.keyboard.focusedWindow = editor.window + 1;
    if (written == u"cursor elsewhere") {
        // An app whose paste only inserts, read by copying: the space typed over its selection
        // leaves the selection there.
        scene.fake.workspace.front->processId = 0;
        scene.field->selectionReadable = false;
        scene.fake.clipboard.offeredSelection = QStringLiteral("teh");
    }
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));

    // The leading colons reach the helper; the plain name is the expected title fetched above.
    QCOMPARE(::title(scene.feedback.lastToast()), title);
    QCOMPARE(scene.feedback.lastToast()->detail, std::optional(detail));
    QCOMPARE(scene.state.history().records().first().replaced, replaced);
    // A result that was not written in has to be somewhere the user can get at it. The reply is on
    // the clipboard, and the original is still in the record.
    if (!replaced) {
        QCOMPARE(scene.fake.clipboard.text(), std::optional(reply));
        QCOMPARE(scene.state.history().records().first().original, QStringLiteral("teh"));
    }
}

void TestFixCoordinator::aPasteThatWentInElsewhereIsToldAsTheFieldShowsIt_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("textAfter");
    const QString changed = QStringLiteral("Your selection changed, so nothing was replaced");
    const QString onTheClipboard = QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V.");
    const QString elsewhere = QStringLiteral("Your selection changed, so the fixed text went in at another place");
    const QString check = QStringLiteral("Check the text in Editor. The original is in Recent Fixes in the tray menu.");
    // The same two outcomes in both replace modes, which gives four rows, and one more in instant
    // mode follows below. The mode goes into the row's name, so a failure tells which run it was.
    for (const bool preview : {false, true}) {
        const char* mode = preview ? "preview" : "instant";
        QTest::addRow("taken back by an undo, %s", mode)
            << "keeps an undo" << preview << changed << onTheClipboard << "Fix teh text";
        // The caret is at position 6, between "te" and "h". Pasting "the" there turns "Fix teh
        // text" into "Fix te" + "the" + "h text", which is "Fix tetheh text". The row above ends
        // with the starting text because an undo took the same insertion out again.
        QTest::addRow("kept where no undo takes it out, %s", mode)
            << "GTK 3" << preview << elsewhere << check << "Fix tetheh text";
    }
    QTest::newRow("changed otherwise too") << "typed into" << false << "Couldn’t confirm the change in Editor"
                                           << "The text there changed in another way. The original is in Recent "
                                              "Fixes in the tray menu."
                                           << "ok Fix the text";
}

// A click reaches the app right before the paste's key and the paste goes in at its caret. The
// field read back is never called fixed. Taken back (the field exactly as it was) the words are
// those of a selection that changed, and the fixed text waits where they say: on the clipboard at
// once, in the preview otherwise. Kept there, or with the field changed otherwise as well, the
// words say what the field shows, the user's clipboard stays theirs (no second copy to paste),
// and the run ends. The record keeps the original, not marked replaced.
void TestFixCoordinator::aPasteThatWentInElsewhereIsToldAsTheFieldShowsIt()
{
    QFETCH(QString, field);
    QFETCH(bool, preview);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QString, textAfter);
    CoordinatorScene scene;
    scene.state.prefs().setInsertMethod(InsertMethod::Paste);
    scene.state.prefs().setReplaceMode(preview ? ReplaceMode::Preview : ReplaceMode::Instant);
    if (field == u"GTK 3")
        scene.field->toolkit = WidgetToolkit {QStringLiteral("gtk"), QStringLiteral("3.24.38")};
    // An empty range at 6 is a caret inside the selected word. The scene applies it when the
    // paste's key arrives, too late for any check made before the key is sent.
    scene.clickAtTheKey = TextRange {6, 0};
    if (field == u"typed into") {
        // The user types at the start of the line as the paste goes in.
        const auto sceneKeys = scene.fake.keyboard.onPost;
        // Lets the scene handle the key first and then adds the typing. Only the paste is followed
        // by typing, so other keys, such as those of a copy, behave as usual.
        scene.fake.keyboard.onPost = [&scene, sceneKeys](const FakeKeyboard::PostedKey& key) {
            sceneKeys(key);
            if (key == withControlV()) {
                // The delay lets the paste land first: the field becomes "Fix the text" and then
                // "ok Fix the text". The fix is in there, but the field is not what a clean
                // replacement would have left, so the run may not claim success.
                QTimer::singleShot(100, &scene.fake.clipboard,
                    [&scene] { scene.field->text = QStringLiteral("ok ") + scene.field->text.value_or(QString()); });
            }
        };
        // In this row the paste goes in at the selection as it should; the only disturbance is the
        // typing.
        scene.clickAtTheKey.reset();
    }
    scene.script.hold = true;
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    QTRY_VERIFY(scene.coordinator.session());
    // Lets the held reply through and, in preview mode, also presses Replace, so both modes have
    // tried to write by the time this returns. An empty result means one of these steps did not
    // come about, so it is checked before it is used.
    const std::optional<std::shared_ptr<FixSession>> replied = scene.releaseReplyAndReplace(preview);
    QVERIFY(replied);
    const std::shared_ptr<FixSession> session = *replied;

    QCOMPARE(scene.field->text, std::optional(textAfter));
    QVERIFY(!scene.state.history().records().first().replaced);
    QCOMPARE(scene.state.history().records().first().original, QStringLiteral("teh"));
    // Both titles begin with "Your selection changed"; the words "so nothing" pick out the one
    // where the field was restored. The outcome decides where the fixed text must be waiting, so
    // the checks below branch on it.
    const bool takenBack = title.startsWith(QStringLiteral("Your selection changed, so nothing"));
    // The one outcome where the run goes on: the preview stays open with the reason in it and the
    // session is kept, so the user can try again. The clipboard is still theirs because the result
    // is waiting in the preview.
    if (takenBack && preview) {
        QCOMPARE(session->writeBackRefusal(), std::optional(title));
        QVERIFY(scene.panels.previewVisible);
        QCOMPARE(scene.coordinator.session(), session);
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        return;
    }
    QCOMPARE(::title(scene.feedback.lastToast()), title);
    QCOMPARE(scene.feedback.lastToast()->detail, std::optional(detail));
    QVERIFY(!scene.coordinator.session());
    QVERIFY(!scene.panels.previewVisible);
    // If the insertion was undone, the user needs the fixed text and finds it on the clipboard. If
    // it is still in the field, a second copy would invite pasting it twice, so the clipboard goes
    // back to what it held.
    if (takenBack)
        QCOMPARE(scene.fake.clipboard.text(), std::optional(reply));
    else
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
}

// Four rows: both ways of reading the selection, each in both replace modes. The check before a
// paste has to work whichever way the text was read.
void TestFixCoordinator::aSelectionThatChangedMeanwhileIsNotReplaced_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("preview");
    for (const bool preview : {false, true}) {
        QTest::addRow("over the bus, %s", preview ? "preview" : "instant") << true << preview;
        QTest::addRow("by copying, %s", preview ? "preview" : "instant") << false << preview;
    }
}

// The user types in the line while the model works: nothing in the app changes, no success is
// claimed, the record keeps the original. At once the fixed text waits on the clipboard, as
// the toast says; in the preview it waits there, under the same words, until the user selects
// the text again and replaces it.
void TestFixCoordinator::aSelectionThatChangedMeanwhileIsNotReplaced()
{
    QFETCH(bool, read);
    QFETCH(bool, preview);
    CoordinatorScene scene;
    if (!read)
        scene.field->selectionReadable = false;
    scene.state.prefs().setInsertMethod(InsertMethod::Paste);
    scene.state.prefs().setReplaceMode(preview ? ReplaceMode::Preview : ReplaceMode::Instant);
    scene.script.hold = true;
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    QTRY_VERIFY(scene.coordinator.session());
    // Makes sure the row tests what its name says. If the reading quietly went the other way, the
    // remaining checks could still pass.
    QCOMPARE(scene.coordinator.session()->capture().source,
        read ? TextCapture::Source::Accessibility : TextCapture::Source::Clipboard);
    // Reading by copying posts keys of its own. Remembering how many there were lets the later
    // check look only at those posted after the capture.
    const qsizetype keysAfterCapture = scene.fake.keyboard.posted().size();
    // A click in the line and a word typed: a caret after it, nothing selected.
    scene.field->text = QStringLiteral("Fix teh ok text");
    // "Fix teh ok " is 11 characters long, so the caret stands right before "text" with nothing
    // selected. The next line makes a copy come back empty too, so both ways of asking agree that
    // the selection is gone.
    scene.field->selection = TextRange {11, 0};
    scene.copies.reset();
    const std::optional<std::shared_ptr<FixSession>> replied = scene.releaseReplyAndReplace(preview);
    QVERIFY(replied);
    const std::shared_ptr<FixSession> session = *replied;
    const QString said = QStringLiteral("Your selection changed, so nothing was replaced");
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh ok text")));
    // Only the paste is ruled out. Other keys may follow the capture, since in an app that is read
    // by copying the selection can only be looked at again by another copy.
    QVERIFY(!scene.fake.keyboard.posted().mid(keysAfterCapture).contains(withControlV()));
    QVERIFY(!scene.state.history().records().first().replaced);
    QCOMPARE(scene.state.history().records().first().original, QStringLiteral("teh"));
    if (!preview) {
        QCOMPARE(title(scene.feedback.lastToast()), said);
        QCOMPARE(scene.feedback.lastToast()->detail,
            std::optional(QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V.")));
        QCOMPARE(scene.fake.clipboard.text(), std::optional(reply));
        QVERIFY(!scene.coordinator.session());
        return;
    }
    QVERIFY(scene.feedback.toasts.isEmpty());
    QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    QVERIFY(scene.panels.previewVisible);
    // The preview is shown twice with the same session: once for the run, and again after the
    // write-back was refused. No new run was started to bring it back.
    QCOMPARE(scene.panels.previewSessions.size(), 2);
    QCOMPARE(scene.panels.previewSessions.last(), session);
    QCOMPARE(scene.coordinator.session(), session);
    QCOMPARE(session->writeBackRefusal(), std::optional(said));
    // A real view on the same session, to see that the refusal gets as far as the words on screen
    // and is not just stored. The scene's own panels are fakes and draw nothing.
    PreviewView view(session, *scene.panels.previewCommands, scene.state.actions());
    QCOMPARE(view.statusText(), said);

    // The text selected again, Replace: now it is written.
    scene.field->selection = TextRange {4, 3};
    scene.copies = QStringLiteral("teh");
    // The same session is replaced again without asking the model anew. "teh" is at position 4 as
    // before, so the result is "Fix the ok text": what the user typed in the meantime stays, and
    // the record is now marked replaced.
    scene.panels.previewCommands->replace(session);
    QVERIFY(scene.settle());
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix the ok text")));
    QVERIFY(scene.state.history().records().first().replaced);
    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Fixed 1 typo"));
}

// A held key stops the paste in either mode. The app that does not answer is tried in instant mode
// only.
void TestFixCoordinator::aWriteBackThatSendsNothingSaysWhy_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("said");
    const QString keyHeld = QStringLiteral("A key was held down, so nothing was replaced");
    QTest::newRow("a key held, instant") << "key held" << false << keyHeld;
    QTest::newRow("a key held, preview") << "key held" << true << keyHeld;
    QTest::newRow("the app busy, instant")
        << "busy" << false << QStringLiteral("Editor didn’t answer in time, so nothing was replaced");
}

// Where the write-back sends nothing into the app, the words say why, and the fixed text waits
// where they say: on the clipboard at once, in the preview (the user's clipboard untouched)
// otherwise. The record keeps the original, not marked replaced.
void TestFixCoordinator::aWriteBackThatSendsNothingSaysWhy()
{
    QFETCH(QString, situation);
    QFETCH(bool, preview);
    QFETCH(QString, said);
    CoordinatorScene scene;
    scene.state.prefs().setInsertMethod(InsertMethod::Paste);
    scene.state.prefs().setReplaceMode(preview ? ReplaceMode::Preview : ReplaceMode::Instant);
    if (situation == u"busy") {
        // An app whose paste may only insert, read by copying, too busy to say what it has selected.
        scene.fake.workspace.front->processId = 0;
        scene.field->selectionReadable = false;
    }
    scene.script.hold = true;
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    QTRY_VERIFY(scene.coordinator.session());
    // Counted after the capture, because in the row with the busy app the selection is read by
    // copying and keys have already gone out.
    const qsizetype keysAfterCapture = scene.fake.keyboard.posted().size();
    // The obstacle is put up only after the selection has been read. Made earlier, it would stop
    // the capture and the run would end in a refusal before there was any result to write.
    if (situation == u"busy")
        scene.fake.clipboard.selectionUnanswered = true;
    else
        scene.fake.keyboard.holdFor(-1);
    const std::optional<std::shared_ptr<FixSession>> replied = scene.releaseReplyAndReplace(preview);
    QVERIFY(replied);
    const std::shared_ptr<FixSession> session = *replied;

    // Stricter than asking that no paste went out: not a single key may have been posted since the
    // capture, as a key sent into a busy app or on top of a held one could do something
    // unintended.
    QCOMPARE(scene.fake.keyboard.posted().size(), keysAfterCapture);
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    QVERIFY(!scene.state.history().records().first().replaced);
    if (preview) {
        QCOMPARE(session->writeBackRefusal(), std::optional(said));
        QVERIFY(scene.panels.previewVisible);
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        return;
    }
    QCOMPARE(title(scene.feedback.lastToast()), said);
    QCOMPARE(scene.feedback.lastToast()->detail,
        std::optional(QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V.")));
    QCOMPARE(scene.fake.clipboard.text(), std::optional(reply));
}

// A terminal gets no key: even in instant mode its result waits in the preview, to be copied.
void TestFixCoordinator::aTerminalsResultIsOnlyShownToBeCopied()
{
    CoordinatorScene scene;
    scene.fake.workspace.front->isTerminal = true;
    // The text comes from the selection the terminal offers by itself, so no copy key is needed.
    // The capture is marked as coming from a terminal, and that mark decides what Replace does
    // later.
    scene.fake.clipboard.offeredSelection = QStringLiteral("teh");
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));

    QCOMPARE(scene.panels.previewSessions.size(), 1);
    const std::shared_ptr<FixSession> session = scene.panels.previewSessions.first();
    QCOMPARE(session->phase(), FixSession::Phase::done());
    QCOMPARE(session->capture().source, TextCapture::Source::Terminal);
    QVERIFY(scene.fake.keyboard.posted().isEmpty());

    // Replace on a terminal's session only copies: still no key is posted, the record stays not
    // replaced, and the toast says "Copied" in place of confirming a fix.
    scene.panels.previewCommands->replace(session);
    QVERIFY(scene.settle());
    QVERIFY(scene.fake.keyboard.posted().isEmpty());
    QVERIFY(!scene.state.history().records().first().replaced);
    QCOMPARE(scene.fake.clipboard.text(), std::optional(reply));
    QCOMPARE(::title(scene.feedback.lastToast()), QStringLiteral("Copied"));
}

void TestFixCoordinator::theRecordAndCountsOfARun()
{
    CoordinatorScene scene;
    WritingAction translate = scene.action(QStringLiteral("translate"));
    translate.targetLanguage = QStringLiteral("Spanish");
    scene.script.pieces = {QStringLiteral("Arregla el texto")};
    QVERIFY(scene.runAndSettle(translate));

    QCOMPARE(scene.state.history().records().size(), 1);
    // A copy of the record, used again below for the second run.
    FixRecord record = scene.state.history().records().first();
    QCOMPARE(record.actionID, QStringLiteral("translate"));
    QCOMPARE(record.actionName, QStringLiteral("Translate to Spanish"));
    QCOMPARE(record.appName, QStringLiteral("Editor"));
    const EngineDescription engine = scene.state.describe(*scene.state.prefs().defaultEngine());
    // The engine's name in the record is built from its short name and the provider, so the
    // expected value is asked from the state and not written out here.
    QCOMPARE(record.engineName, engine.shortName + QStringLiteral(" · OpenAI"));
    QCOMPARE(record.original, QStringLiteral("teh"));
    QCOMPARE(record.result, QStringLiteral("Arregla el texto"));
    QVERIFY(record.changes > 0);
    QVERIFY(record.seconds > 0);
    QCOMPARE(scene.state.stats().fixesToday(), 1);
    // The run counts as a fix but adds no typo, because only the plain fix action corrects typos;
    // a translation changes words for another reason.
    QCOMPARE(scene.state.stats().typosToday(), 0);
    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Done: translate to spanish"));

    // Own words on the fix action: counted, not as typos, and named by the words in quotes.
    scene.field->text = QStringLiteral("Fix teh text");
    // The first run replaced the selected word, so the text and the selection are put back to give
    // the second run the same start.
    scene.field->selection = TextRange {4, 3};
    scene.script.pieces = {QStringLiteral("THE")};
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix")), QStringLiteral("shout it")));
    // The newest record comes first, so this is the second run. Its id is still that of the fix
    // action, while its name shows the user's words.
    record = scene.state.history().records().first();
    QCOMPARE(record.actionID, QStringLiteral("fix"));
    QCOMPARE(record.actionName, QStringLiteral("“shout it”"));
    QCOMPARE(scene.state.stats().fixesToday(), 2);
    QCOMPARE(scene.state.stats().typosToday(), 0);
}

void TestFixCoordinator::onlyPlainFixRunsAreLearned()
{
    const QString original = QStringLiteral("their going to the meting tmrw with all the slides for the team");
    const QString corrected = QStringLiteral("They're going to the meeting tomorrow with all the slides for the team.");
    // One run with its expected outcome. The three cases show that both conditions count: the
    // action has to be the plain fix, and it has to run without the user's own words.
    struct Case
    {
        QString actionID;
        std::optional<QString> ownWords;
        bool learned;
    };
    for (const Case& run : {Case {"fix", std::nullopt, true}, Case {"fix", QStringLiteral("be formal"), false},
             Case {"shorter", std::nullopt, false}}) {
        // A new scene for each case, so something learned in the first one cannot be counted in
        // the next.
        CoordinatorScene scene;
        scene.state.prefs().setUseMemory(true);
        scene.state.prefs().setLearnFromFixes(true);
        scene.field->text = original;
        // Selects the whole sentence, so the corrected text becomes the whole field and can be
        // compared directly.
        scene.field->selection = TextRange {0, int(original.size())};
        scene.script.pieces = {corrected};
        QVERIFY(scene.runAndSettle(scene.action(run.actionID), run.ownWords));
        QCOMPARE(scene.field->text, std::optional(corrected));
        // The replacement succeeds in all three cases, as the line above checks. A missing lesson
        // is therefore down to the kind of run and not to a failed write.
        QCOMPARE(scene.state.memory().items(MemoryKind::Learned).size(), run.learned ? 1 : 0);
    }
}

void TestFixCoordinator::previewModeWaitsForReplace()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    scene.state.prefs().setPlaySound(true);
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("shorter"))));

    QCOMPARE(scene.panels.previewSessions.size(), 1);
    const std::shared_ptr<FixSession> session = scene.panels.previewSessions.first();
    QCOMPARE(session->phase(), FixSession::Phase::done());
    // The record exists as soon as the result is there, before anything is replaced. Replacing
    // later only marks it, which is how a result the user never uses still appears in the history.
    QVERIFY(session->recordID());
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    QCOMPARE(scene.sounds.played, QList<EventSound> {EventSound::Finished});
    QVERIFY(scene.feedback.toasts.isEmpty());

    // "prompt" and "summarize" open on the clean result; own words always show the changes.
    QVERIFY(session->showChanges());

    // Goes through the commands handed to the preview, the way its button does, and not straight
    // to the coordinator.
    scene.panels.previewCommands->replace(session);
    QVERIFY(scene.settle());
    QCOMPARE(scene.field->text, std::optional(fixed));
    QVERIFY(!scene.panels.previewVisible);
    QVERIFY(scene.state.history().records().first().replaced);
    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Done: make it shorter"));
    QVERIFY(!scene.coordinator.session());
}

void TestFixCoordinator::aFixStartedByALinkWaitsInThePreviewEvenInInstantMode()
{
    CoordinatorScene scene;
    // States what the test rests on: if the default ever became the preview mode, the run below
    // would wait there anyway and would prove nothing about links.
    QCOMPARE(scene.state.prefs().replaceMode(), ReplaceMode::Instant);
    // A link can be opened without the user having asked for a change to their text, so its result
    // has to be accepted by hand whatever the replace mode says.
    scene.coordinator.runFromLink(scene.action(QStringLiteral("fix")));
    QVERIFY(scene.settle());

    QCOMPARE(scene.panels.previewSessions.size(), 1);
    const std::shared_ptr<FixSession> session = scene.panels.previewSessions.first();
    QCOMPARE(session->phase(), FixSession::Phase::done());
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    QVERIFY(scene.feedback.toasts.isEmpty());

    // Escape: nothing was written.
    scene.panels.previewCommands->closePreview(true);
    QVERIFY(scene.settle());
    QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));

    // A shortcut press still follows the instant mode.
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));
    // Waiting in the preview belongs to that one run. The preference was not changed, so the next
    // run by shortcut writes its result at once.
    QCOMPARE(scene.field->text, std::optional(fixed));
}

void TestFixCoordinator::aSecondReplaceWhileWritingDoesNothing()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    scene.state.prefs().setInsertMethod(InsertMethod::Paste);
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));
    const std::shared_ptr<FixSession> session = scene.coordinator.session();

    // A paste waits for the app to fetch the text; a second Return meanwhile is ignored.
    scene.coordinator.replace(session);
    // Confirms that the first replacement is still under way. Had it already finished, the second
    // call would not be testing two at a time.
    QVERIFY(scene.coordinator.isReplacing());
    scene.coordinator.replace(session);
    QVERIFY(scene.settle());
    const FakeKeyboard::PostedKey paste {layoutV, control};
    // One paste in all. A second one would put the result in twice, since the first already took
    // the place of the selection.
    QCOMPARE(scene.fake.keyboard.posted().count(paste), 1);
    QVERIFY(scene.state.history().records().first().replaced);
}

void TestFixCoordinator::previewFollowUpsRunOnTheSameCapture()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("summarize"))));
    const std::shared_ptr<FixSession> first = scene.coordinator.session();
    QVERIFY(!first->showChanges());

    // The user changes the field meanwhile: follow-ups still work on the captured text.
    scene.field->text = QStringLiteral("something else");
    // Own words typed in the preview run on the fix action, even though the first run was a
    // summary. They use the first session's capture and do not read the field again, so the
    // request still contains "teh".
    scene.coordinator.runCustom(QStringLiteral("make it rhyme"), first);
    QVERIFY(scene.settle());
    const std::shared_ptr<FixSession> custom = scene.coordinator.session();
    QCOMPARE(custom->action().id, QStringLiteral("fix"));
    QCOMPARE(custom->customInstructions(), std::optional(QStringLiteral("make it rhyme")));
    QCOMPARE(custom->capture(), first->capture());
    QVERIFY(custom->showChanges());
    QVERIFY(scene.script.requests.last().user.contains(QStringLiteral("teh")));

    // A deleted fix action: own words run on the built-in one.
    scene.state.actions().remove(QStringLiteral("fix"));
    // Retrying keeps both the words and the capture. The fix action has just been deleted, so the
    // built-in one takes its place and the retry does not fail for want of an action.
    scene.coordinator.retry(custom);
    QVERIFY(scene.settle());
    QCOMPARE(scene.coordinator.session()->action(), *WritingAction::builtIn(QStringLiteral("fix")));
    QCOMPARE(scene.coordinator.session()->customInstructions(), std::optional(QStringLiteral("make it rhyme")));
    // One request each for the summary, the own words and the retry.
    QCOMPARE(scene.script.requests.size(), 3);
}

void TestFixCoordinator::recoveriesOpenTheirPlace()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    scene.script.pieces.clear();
    scene.script.failure = EngineError::missingKey(QStringLiteral("OpenAI"));
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));
    // Held by the test for the rest of it: the first recovery makes the coordinator drop the
    // session, and the later ones are still given the same one.
    const std::shared_ptr<FixSession> failed = scene.coordinator.session();

    // Going to the settings ends the run: the preview closes and the session is let go, because a
    // key still has to be entered before the action can succeed.
    scene.coordinator.handleRecovery(FixSession::Recovery::OpenProviders, failed);
    QVERIFY(!scene.coordinator.session());
    QVERIFY(!scene.panels.previewVisible);
    QCOMPARE(scene.feedback.settings, QList<SettingsPane> {SettingsPane::Providers});

    scene.coordinator.handleRecovery(FixSession::Recovery::OpenModels, failed);
    QCOMPARE(scene.feedback.settings.last(), SettingsPane::Models);

    // The fake answers the alert with yes. Allowing switches the bus on, which is what the last
    // check of this step looks at.
    scene.feedback.allowsAccessibility = true;
    scene.fake.accessibility.setEnabled(false);
    scene.coordinator.handleRecovery(FixSession::Recovery::OpenAccessibility, failed);
    QCOMPARE(scene.feedback.alerts, 1);
    QVERIFY(scene.fake.accessibility.isEnabled());

    scene.script.failure.reset();
    scene.script.pieces = {reply};
    // A retry works from the failed session alone, although the coordinator no longer holds it,
    // because the session still has the action and the captured text.
    scene.coordinator.handleRecovery(FixSession::Recovery::Retry, failed);
    QVERIFY(scene.settle());
    QCOMPARE(scene.coordinator.session()->phase(), FixSession::Phase::done());
}

void TestFixCoordinator::theAlertOpensTheDesktopsSettingsOnlyWhenTheSwitchStaysOff_data()
{
    QTest::addColumn<bool>("allow");
    QTest::addColumn<bool>("desktopKeepsItOff");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("settingsOpened");
    QTest::newRow("switched on") << true << false << true << 0;
    QTest::newRow("the desktop keeps it off") << true << true << false << 1;
    QTest::newRow("not now") << false << false << false << 0;
}

// The tray's "Turn On Accessibility" and a run without permission end in this alert: allowing
// switches the bus on, and the desktop's settings open only when that did not work.
void TestFixCoordinator::theAlertOpensTheDesktopsSettingsOnlyWhenTheSwitchStaysOff()
{
    QFETCH(bool, allow);
    QFETCH(bool, desktopKeepsItOff);
    QFETCH(bool, trusted);
    QFETCH(int, settingsOpened);
    CoordinatorScene scene;
    scene.fake.accessibility.setEnabled(false);
    // The permission state follows the bus on a later turn. Without this wait the alert could be
    // shown while the program still believes it has access.
    QTRY_VERIFY(!scene.state.permissions().isTrusted());
    scene.fake.accessibility.refusesEnable = desktopKeepsItOff;
    scene.feedback.allowsAccessibility = allow;

    scene.coordinator.showAccessibilityAlert();
    QCOMPARE(scene.feedback.alerts, 1);
    // The answer "not now" must not ask the desktop for anything, so there is one request if the
    // user allows it and none otherwise.
    QCOMPARE(scene.fake.accessibility.enableRequests, allow ? 1 : 0);
    // The switch answers on a later turn; the settings, when they open, open with that answer.
    if (trusted)
        QTRY_VERIFY(scene.state.permissions().isTrusted());
    else if (settingsOpened > 0)
        QTRY_COMPARE(scene.accessibilitySettings.openCount, settingsOpened);
    // Checked again after the wait, because the row for "not now" has nothing to wait for: there
    // the two values simply have to be unchanged.
    QCOMPARE(scene.state.permissions().isTrusted(), trusted);
    QCOMPARE(scene.accessibilitySettings.openCount, settingsOpened);
}

void TestFixCoordinator::copyResultKeepsTheSession()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    // Tells the scene that a window of this program has the keyboard, as an open preview does.
    // That is what makes giving it back to the editor necessary at the end.
    scene.fake.workspace.ownWindowInFront = true;
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("fix"))));
    const std::shared_ptr<FixSession> session = scene.coordinator.session();

    scene.coordinator.copyResult(session);
    QCOMPARE(scene.fake.clipboard.text(), std::optional(reply));
    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Copied"));
    QCOMPARE(scene.feedback.lastToast()->detail, QStringLiteral("Paste it anywhere with Ctrl+V."));
    QVERIFY(!scene.panels.previewVisible);
    // Copying hides the preview but does not end the session, unlike replacing, so the result is
    // still there to come back to.
    QCOMPARE(scene.coordinator.session(), session);
    // The preview had the keyboard: it goes back to the app the text came from.
    QCOMPARE(scene.fake.workspace.activations().last(), editor);
}

void TestFixCoordinator::shortcutsFollowActionsPauseAndRecorders()
{
    CoordinatorScene scene;
    const KeyCombo combo = *scene.action(QStringLiteral("fix")).shortcut;
    scene.coordinator.registerShortcuts();
    // Kept as the number to compare with further down, so the test does not depend on how many
    // built-in actions have a shortcut.
    const int registered = scene.fake.shortcuts.liveGrabs().size();
    QVERIFY(registered >= 2); // the fix action's shortcut and the palette's
    QVERIFY(scene.coordinator.shortcutFailures().isEmpty());

    // A press runs the action as it is now.
    WritingAction renamed = scene.action(QStringLiteral("fix"));
    renamed.name = QStringLiteral("Proofread");
    scene.state.actions().update(renamed);
    // Pressed without registering again after the rename. The record shows the new name, so the
    // binding looks the action up at the press and does not keep a copy from when it was
    // registered.
    QVERIFY(scene.fake.shortcuts.press(combo.keyCode, combo.modifierMask));
    QVERIFY(scene.settle());
    QCOMPARE(scene.state.history().records().first().actionName, QStringLiteral("Proofread"));

    // A disabled action loses its binding.
    renamed.isEnabled = false;
    scene.state.actions().update(renamed);
    scene.coordinator.registerShortcuts();
    QCOMPARE(scene.fake.shortcuts.liveGrabs().size(), registered - 1);

    // A pause releases the whole set, the palette's shortcut included, so the keys go to other
    // programs. A pause whose end lies in the past counts as none, and the set comes back without
    // the disabled action.
    scene.state.setPausedUntil(scene.clock.now().addSecs(60));
    scene.coordinator.registerShortcuts();
    QVERIFY(scene.fake.shortcuts.liveGrabs().isEmpty());
    scene.state.setPausedUntil(scene.clock.now().addSecs(-60)); // a pause that has passed
    scene.coordinator.registerShortcuts();
    QCOMPARE(scene.fake.shortcuts.liveGrabs().size(), registered - 1);

    // While a shortcut is being recorded nothing may be grabbed, or pressing a combination already
    // in use would run its action instead of reaching the recorder.
    scene.state.shortcutRecording().start();
    scene.coordinator.registerShortcuts();
    QVERIFY(scene.fake.shortcuts.liveGrabs().isEmpty());
    scene.state.shortcutRecording().stop();
    scene.coordinator.registerShortcuts();
    QCOMPARE(scene.fake.shortcuts.liveGrabs().size(), registered - 1);

    // The same combination twice: the later binding is reported in use.
    WritingAction shorter = scene.action(QStringLiteral("shorter"));
    // Gives an action the palette's own combination. The failure is reported for the palette,
    // which shows that the actions are bound first and the palette after them.
    shorter.shortcut = scene.state.prefs().paletteShortcut();
    scene.state.actions().update(shorter);
    scene.coordinator.registerShortcuts();
    QCOMPARE(scene.coordinator.shortcutFailures().value(QStringLiteral("palette")),
        HotKeyCenter::RegistrationError::inUse());
}

void TestFixCoordinator::thePaletteOpensOnTheSelectionAndRunsTheChoice()
{
    CoordinatorScene scene;
    // The title of the window in front is what makes the palette suggest the prompt action, as
    // checked below.
    scene.fake.workspace.titles.insert(editor.window, QStringLiteral("Chat with Claude - Browser"));
    scene.coordinator.togglePalette();
    // The keys typed from the shortcut on are held for the palette at once, before the capture.
    QVERIFY(scene.fake.keyboardHold.isHeld());
    QTRY_VERIFY(scene.panels.paletteShown);
    QVERIFY(scene.panels.paletteCapture);
    QCOMPARE(scene.panels.paletteCapture->text, QStringLiteral("teh"));
    QVERIFY(scene.panels.paletteSuggestsPrompt);

    // The shortcut again hides it.
    scene.coordinator.togglePalette();
    QVERIFY(!scene.panels.paletteVisible);

    // Calls the handler the coordinator gave the palette, with the capture the palette was opened
    // on, just as picking a row would. The text is not read again.
    scene.panels.paletteHandler(
        PaletteChoice::makeCustom(QStringLiteral("make it formal")), scene.panels.paletteCapture);
    QVERIFY(scene.settle());
    QCOMPARE(scene.script.requests.size(), 1);
    QCOMPARE(scene.state.history().records().first().actionName, QStringLiteral("“make it formal”"));
    QCOMPARE(scene.field->text, std::optional(fixed));

    // Without a capture an action row does nothing.
    scene.panels.paletteHandler(PaletteChoice::makeAction(scene.action(QStringLiteral("shorter"))), std::nullopt);
    QVERIFY(scene.settle());
    QCOMPARE(scene.script.requests.size(), 1);

    // Paused: the palette stays closed, silently.
    scene.panels.paletteShown = false;
    scene.state.setPausedUntil(scene.clock.now().addSecs(60));
    scene.coordinator.togglePalette();
    // That something does not happen cannot be polled for, so the event loop is given a short time
    // in which a palette would have appeared.
    QTest::qWait(20);
    QVERIFY(!scene.panels.paletteShown);
    // The one hold is from the first opening. The press during the pause took none, otherwise the
    // user's keys would have been caught for a palette that never opens.
    QCOMPARE(scene.fake.keyboardHold.holds, 1);
}

void TestFixCoordinator::thePaletteSaysNothingIsSelectedItself()
{
    // Nothing selected: no toast, the palette shows its own empty state.
    CoordinatorScene empty;
    empty.state.prefs().setEmptySelection(EmptySelectionBehavior::Nothing);
    // An empty range and no answer to a copy: both ways to find a selection come up with nothing.
    empty.field->selection = TextRange {0, 0};
    empty.copies.reset();
    empty.coordinator.togglePalette();
    QTRY_VERIFY(empty.panels.paletteShown);
    QVERIFY(!empty.panels.paletteCapture);
    // No capture and no refusal together mean that nothing was selected. A refusal would stand for
    // a selection that was there but was not read, which the next test covers.
    QCOMPARE(empty.panels.paletteCaptureRefusal, std::nullopt);
    QVERIFY(empty.feedback.toasts.isEmpty());
}

// The selection was there but may not be read (a password, an app Scrivlet is off in), or could
// not be read without costing the user's clipboard or without a key reaching another window: the
// palette says why, in place of "Nothing selected", and no toast says it behind the palette.
void TestFixCoordinator::thePaletteSaysWhyTheSelectionWasNotRead_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("reason");
    QTest::newRow("switched off") << "switched off"
                                  << "hand.raised"
                                  << "Scrivlet is off in Editor. Turn it on in Settings › Apps.";
    QTest::newRow("password field") << "password field"
                                    << "lock.fill"
                                    << "Password fields are always skipped.";
    QTest::newRow("clipboard owner silent") << "clipboard unreadable"
                                            << "doc.on.clipboard.fill"
                                            << "The app holding your clipboard didn’t answer in time.";
    QTest::newRow("another window has the keyboard") << "another window"
                                                     << "doc.on.clipboard.fill"
                                                     << "Another window took the keyboard before your text was copied.";
}

void TestFixCoordinator::thePaletteSaysWhyTheSelectionWasNotRead()
{
    QFETCH(QString, situation);
    QFETCH(QString, symbol);
    QFETCH(QString, reason);
    CoordinatorScene scene;
    // Makes the reading go by copy. The rows with the clipboard and the other window need this,
    // since a selection read over the bus would never touch either of them.
    scene.field->selection.reset();
    if (situation == u"switched off")
        scene.state.apps().setRule({editor.desktopEntryId, editor.name, false});
    else if (situation == u"password field")
        scene.field->elementRole = AccessibleRole::PasswordField;
    else if (situation == u"clipboard unreadable")
        scene.fake.clipboard.unreadable = ClipboardReadFailure::NoAnswer;
    else
        scene.fake.keyboard.focusedWindow = editor.window + 1;
    scene.coordinator.togglePalette();
    QTRY_VERIFY(scene.panels.paletteShown);
    QVERIFY(!scene.panels.paletteCapture);
    // The symbol and the words are compared as one value. The same causes stop a fix with a toast
    // of two parts; here the reason has to stand alone as one text inside the palette.
    QCOMPARE(scene.panels.paletteCaptureRefusal, std::optional(CaptureRefusal {symbol, reason}));
    QVERIFY(scene.feedback.toasts.isEmpty());
    QVERIFY(scene.fake.keyboard.posted().isEmpty());
    QCOMPARE(scene.fake.clipboard.contents(), scene.users);
}

void TestFixCoordinator::rememberingFromThePaletteConfirmsTheKind()
{
    CoordinatorScene scene;
    scene.coordinator.handlePaletteChoice(
        PaletteChoice::makeRemember(QStringLiteral("I live in Lisbon")), std::nullopt);
    QCOMPARE(scene.state.memory().items().size(), 1);
    // Takes the kind from the stored item, so the test checks that the toast names the kind that
    // was saved without fixing which kind the sentence should be given.
    const MemoryKind kind = scene.state.memory().items().first().kind;
    QCOMPARE(title(scene.feedback.lastToast()), QStringLiteral("Remembered"));
    QCOMPARE(scene.feedback.lastToast()->detail, memoryKindLabel(kind) + QStringLiteral(" · Settings › Memory"));

    // The same text again comes back as the stored item, and is confirmed again.
    scene.coordinator.handlePaletteChoice(
        PaletteChoice::makeRemember(QStringLiteral("i live in lisbon.")), std::nullopt);
    // "i live in lisbon." differs only in its capitals and the full stop, so it counts as the same
    // thing and the memory stays at one item. The user still gets a toast, otherwise the choice
    // would seem to have done nothing.
    QCOMPARE(scene.state.memory().items().size(), 1);
    QCOMPARE(scene.feedback.toasts.size(), 2);

    // Nothing to remember: no toast.
    scene.coordinator.rememberFromPalette(QStringLiteral("   "), std::nullopt);
    QCOMPARE(scene.feedback.toasts.size(), 2);
}

// The palette's shortcut pressed again while the palette is on its way (its selection still being
// read, or its panel not yet given the keyboard) comes after the keys typed for the palette
// meanwhile: an Escape among them closed it, and the press opens it again, without those keys;
// without one, the press closes it. Pressed once more, it opens after all.
void TestFixCoordinator::thePaletteShortcutComesAfterTheKeysTypedForThePalette_data()
{
    // The last column counts how often the panel came up. An Escape during the reading cancels a
    // palette that was never shown, so reopening gives 1; before the keyboard is handed over the
    // first one was already on screen, so it gives 2. A letter followed by one press leaves the
    // palette closed, with 0 or 1 showings, and a second press opens it after all.
    QTest::addColumn<bool>("whileReading");
    QTest::addColumn<int>("typedKey");
    QTest::addColumn<int>("pressesAfter");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("shows");
    QTest::newRow("Escape while the selection is read") << true << int(Qt::Key_Escape) << 1 << true << 1;
    QTest::newRow("a letter while the selection is read") << true << int(Qt::Key_A) << 1 << false << 0;
    QTest::newRow("a letter, then the shortcut twice, while the selection is read")
        << true << int(Qt::Key_A) << 2 << true << 1;
    QTest::newRow("Escape before the palette has the keyboard") << false << int(Qt::Key_Escape) << 1 << true << 2;
    QTest::newRow("a letter before the palette has the keyboard") << false << int(Qt::Key_A) << 1 << false << 1;
}

void TestFixCoordinator::thePaletteShortcutComesAfterTheKeysTypedForThePalette()
{
    QFETCH(bool, whileReading);
    QFETCH(int, typedKey);
    QFETCH(int, pressesAfter);
    QFETCH(bool, open);
    QFETCH(int, shows);
    CoordinatorScene scene;
    // The focus still being learned holds the selection's reading up.
    scene.fake.accessibility.learningFocus = whileReading;
    scene.coordinator.togglePalette();
    // Brings the palette to the stage the row asks for: either its selection is still being read,
    // or its panel is shown but has not been given the keyboard.
    if (whileReading)
        QVERIFY(scene.coordinator.isOpeningPalette());
    else
        QTRY_VERIFY(scene.panels.paletteShown);
    const HeldKey typed {typedKey, Qt::NoModifier, typedKey == Qt::Key_A ? QStringLiteral("a") : QString()};
    // Goes into the held keys and not to a widget, since at either stage the palette cannot
    // receive keys yet. What it does takes effect only once the coordinator works through the held
    // keys.
    scene.fake.keyboardHold.type(typed);
    // The presses follow the typed key and each other without a turn of the event loop in between,
    // so the coordinator has to keep their order by itself.
    for (int press = 0; press < pressesAfter; ++press)
        scene.coordinator.togglePalette();
    // Lets the reading go on. In the rows where the palette was already shown this was never held
    // up, and the line changes nothing.
    scene.fake.accessibility.learningFocus = false;
    QTRY_VERIFY(!scene.coordinator.isOpeningPalette());
    QVERIFY(scene.settle());
    QCOMPARE(scene.panels.paletteVisible, open);
    QCOMPARE(scene.panels.paletteShows, shows);
    if (open) {
        QVERIFY(scene.panels.paletteCapture);
        QCOMPARE(scene.panels.paletteCapture->text, QStringLiteral("teh"));
        // The key went with the palette it was typed for, and the keyboard is still held for this one.
        QVERIFY(scene.fake.keyboardHold.isHeld());
        QVERIFY(scene.fake.keyboardHold.takeHeldKeys().isEmpty());
    } else if (whileReading) {
        // A palette closed during the reading must let go of the keyboard, or the user's typing
        // would be caught with nothing there to receive it.
        QVERIFY(!scene.fake.keyboardHold.isHeld());
    }
}

// Shown again as it closes (its Escape and the shortcut read together), the palette still finds
// its own panel, hidden, in front: the app it was over gets the keyboard back, and its selection
// is read, not this program's.
void TestFixCoordinator::thePaletteOpenedAgainAsItClosesReadsTheAppItWasOver()
{
    CoordinatorScene scene;
    scene.coordinator.togglePalette();
    QTRY_VERIFY(scene.panels.paletteShown);
    // Copied, because the app in front is overwritten just below and the original value is needed
    // for the comparison at the end.
    const RunningApplication over = *scene.fake.workspace.front;
    // Closes the panel and clears the flag, so that waiting for the palette further down means its
    // second showing.
    scene.panels.hidePalette();
    scene.panels.paletteShown = false;
    scene.fake.workspace.front = scene.fake.workspace.own;
    scene.fake.workspace.ownWindowInFront = true;
    scene.fake.workspace.closedOwnWindowInFront = true;
    // The window manager answers a moment later.
    scene.fake.workspace.onActivate = [&scene](const RunningApplication& application) {
        // Until this fires, the closed panel still counts as the window in front. The coordinator
        // must wait for the change and not read straight after asking for it.
        QTimer::singleShot(30, &scene.coordinator, [&scene, application] {
            scene.fake.workspace.front = application;
            scene.fake.workspace.ownWindowInFront = false;
            scene.fake.workspace.closedOwnWindowInFront = false;
        });
    };
    scene.coordinator.togglePalette();
    QTRY_VERIFY(scene.panels.paletteShown);
    // Exactly one activation, of the app the palette was opened over: it was not asked for twice,
    // and no other window was brought forward.
    QCOMPARE(scene.fake.workspace.activations(), QList<RunningApplication> {over});
    QVERIFY(scene.panels.paletteCapture);
    QCOMPARE(scene.panels.paletteCapture->text, QStringLiteral("teh"));
}

// The action's shortcut pressed while the preview shows closes it and fixes the selection again,
// also when the window manager gives the keyboard back from the closed preview only well after
// the short wait for it (a busy desktop): the app the preview was over is read, not the preview.
void TestFixCoordinator::aPressOverThePreviewReadsTheAppOnceTheWindowManagerGivesItBack()
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    QVERIFY(scene.runAndSettle(scene.action(QStringLiteral("shorter"))));
    QCOMPARE(scene.panels.previewSessions.size(), 1);
    const RunningApplication over = *scene.fake.workspace.front;
    // The preview has the keyboard; closed, it stays the active window for 0.4 s.
    scene.fake.workspace.front = scene.fake.workspace.own;
    scene.fake.workspace.ownWindowInFront = true;
    scene.fake.workspace.onActivate = [&scene](const RunningApplication& application) {
        scene.fake.workspace.closedOwnWindowInFront = true;
        // The 0.4 seconds start when the coordinator asks for the app, and the closed preview
        // stays in front until then. A run that gave up waiting would find this program's own
        // window and end in a toast.
        QTimer::singleShot(400, &scene.coordinator, [&scene, application] {
            scene.fake.workspace.front = application;
            scene.fake.workspace.ownWindowInFront = false;
            scene.fake.workspace.closedOwnWindowInFront = false;
        });
    };
    scene.coordinator.run(scene.action(QStringLiteral("shorter")));
    // Ends on either outcome, a second preview or a toast. A run that was refused then fails at
    // once with the toast's title as its message, and not with a bare timeout.
    QTRY_VERIFY2(scene.panels.previewSessions.size() == 2 || !scene.feedback.toasts.isEmpty(),
        qPrintable(title(scene.feedback.lastToast())));
    QVERIFY2(scene.feedback.toasts.isEmpty(), qPrintable(title(scene.feedback.lastToast())));
    QCOMPARE(scene.panels.previewSessions.last()->capture().text, QStringLiteral("teh"));
    // The same text in the same app as before. The text alone would not prove it, because it does
    // not show where it was read.
    QCOMPARE(scene.panels.previewSessions.last()->capture().app, std::optional(over));
}

// Supplies main() with the application object the panels and the event filter need. The include
// below is required because a class with Q_OBJECT is defined in this source file, and its name has
// to follow that of the file.
QTEST_MAIN(TestFixCoordinator)
#include "test_fix_coordinator.moc"
