// The "Try it" panel: the model it names, when Run can be pressed, and what it shows while a test
// runs, once it is done and when it failed, with scripted servers on loopback.

#include "TesterScene.h"

#include "memory/MemoryStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/actions/ActionTester.h"
#include "settings/actions/TryItPanel.h"
#include "ui/DiffText.h"
#include "ui/Pill.h"
#include "ui/PlainText.h"
#include "ui/Spinner.h"
#include "ui/Themed.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;
using namespace scrivlet::testing;

namespace {

// A panel for one action of the scene, shown in a themed window.
struct PanelScene
{
    // The panel asks for the action through a callback that captures this, so a later change to
    // the action member reaches the panel without rebuilding it. It also means the scene has to
    // stay at the address where it was built.
    explicit PanelScene(TesterScene& scene, WritingAction shown)
        : action(std::move(shown))
        , tester(*scene.state)
    {
        panel = new TryItPanel(*scene.state, tester, [this] { return action; });
        // Fills in the action's own sample, so a test that wants other text has to call setSample
        // again after construction.
        panel->setSample(action.sampleText());
        window = std::make_unique<Themed>(panel);
        window->resize(520, 360);
        window->show();
    }

    // Members are destroyed in reverse order. The window goes first, while the tester and the
    // action that the panel refers to still exist; keep them declared above it.
    WritingAction action;
    ActionTester tester;
    TryItPanel* panel;
    std::unique_ptr<Themed> window;
};

// Builds a reply that sends its lines and then leaves the stream open. The test stays in its
// running state until something stops it, which gives time to look at the panel halfway through.
LoopbackResponse hangingAfter(const QList<QByteArray>& lines)
{
    LoopbackResponse response = LoopbackResponse::eventStream(lines);
    response.ending = LoopbackResponse::Ending::Hang;
    return response;
}

} // namespace

// Each slot builds its own scene, so no state passes from one case to the next. Where a server is
// used it is declared before the scene and the panel, and so outlives both of them.
class TestTryItPanel : public QObject
{
    Q_OBJECT

private slots:
    void withoutAModelRunIsOff()
    {
        TesterScene scene;
        // The action has no engine and the fresh scene has no default set, so there is nothing to
        // fall back on.
        PanelScene view(scene, scene.action("clearer", std::nullopt));
        QCOMPARE(view.panel->enginePill()->text(), QStringLiteral("No model yet"));
        QCOMPARE(view.panel->enginePill()->style(), PillStyle::Orange);
        QVERIFY(!view.panel->enginePill()->hasDot());
        QVERIFY(view.panel->runButton()->isVisible());
        // Run stays in place but disabled, so the missing model is told by the pill and not by a
        // vanished button.
        QVERIFY(!view.panel->runButton()->isEnabled());
        QCOMPARE(view.panel->runButton()->toolTip(), QStringLiteral("Run it on the sample text"));
        QCOMPARE(view.panel->sampleField()->accessibleName(), QStringLiteral("Sample text"));
        QCOMPARE(view.panel->sampleField()->toPlainText(), view.action.sampleText());
        QVERIFY(!view.panel->streamedLabel()->isVisible());
        QVERIFY(!view.panel->errorLabel()->isVisible());
    }

    void theModelPillNamesWhereTheTestRuns()
    {
        LoopbackHttpServer server;
        TesterScene scene;
        const EngineChoice custom = scene.loopbackEngine(server);
        PanelScene view(scene, scene.action("clearer", custom));
        QCOMPARE(view.panel->enginePill()->text(), QStringLiteral("tiny · Your Custom API server"));
        QCOMPARE(view.panel->enginePill()->style(), PillStyle::Accent);
        QVERIFY(view.panel->enginePill()->hasDot());
        QVERIFY(view.panel->runButton()->isEnabled());

        // The default model, when the action has none of its own; a local model is green.
        view.action.engine = std::nullopt;
        const EngineChoice local = scene.localEngine();
        // Assigning the action above signals nothing by itself. The checks below do not wait, so
        // the pill has to be right by the time setDefaultEngine returns.
        scene.state->prefs().setDefaultEngine(local);
        QCOMPARE(view.panel->enginePill()->style(), PillStyle::Green);
        QCOMPARE(view.panel->enginePill()->text(),
            scene.state->describe(local).shortName + QStringLiteral(" · On this computer"));
    }

    void aBlankSampleCannotRun()
    {
        LoopbackHttpServer server;
        TesterScene scene;
        PanelScene view(scene, scene.action("clearer", scene.loopbackEngine(server)));
        // Only spaces, a line break and a tab: the sample is not empty, yet it counts as blank.
        // One letter among spaces, as in the next text, is enough to enable Run.
        view.panel->sampleField()->setPlainText(QStringLiteral("  \n\t "));
        QVERIFY(!view.panel->runButton()->isEnabled());
        view.panel->sampleField()->setPlainText(QStringLiteral(" a "));
        QVERIFY(view.panel->runButton()->isEnabled());
    }

    void runningShowsTheReplyAndStop()
    {
        LoopbackHttpServer server;
        // The reply comes in two pieces that have to be joined in order and without an added
        // space: "Thanks for " and "the invite" give "Thanks for the invite".
        server.respondWith(hangingAfter({contentChunk("Thanks for "), contentChunk("the invite")}));
        TesterScene scene;
        PanelScene view(scene, scene.action("clearer", scene.loopbackEngine(server)));
        QTest::mouseClick(view.panel->runButton(), Qt::LeftButton);
        // The reply arrives through the event loop, so this retries until both pieces are in. The
        // checks after it can then read the running state directly.
        QTRY_COMPARE(view.panel->streamedLabel()->text(), QStringLiteral("Thanks for the invite"));
        QVERIFY(view.panel->streamedLabel()->isVisible());
        QVERIFY(view.panel->stopButton()->isVisible());
        QVERIFY(view.panel->spinner()->isVisible());
        QVERIFY(!view.panel->runButton()->isVisible());
        QVERIFY(!view.panel->statsLabel()->isVisible());

        QTest::mouseClick(view.panel->stopButton(), Qt::LeftButton);
        // Nothing waits here: the click itself has to end the run before it returns.
        QVERIFY(!view.tester.isRunning());
        QVERIFY(view.panel->runButton()->isVisible());
        QVERIFY(!view.panel->stopButton()->isVisible());
        // Stopping is neither success nor failure. The text received so far stays, and neither
        // statistics nor an error appear.
        QCOMPARE(view.panel->streamedLabel()->text(), QStringLiteral("Thanks for the invite"));
        QVERIFY(!view.panel->statsLabel()->isVisible());
        QVERIFY(!view.panel->errorLabel()->isVisible());
    }

    void aFinishedTestShowsItsDiffAndStats()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream(
            {contentChunk("Thanks for the invite, but I can’t make it this week."), "data: [DONE]"}));
        TesterScene scene;
        // The memory's text contains markup on purpose, so the tooltip check at the end can show
        // that it is displayed as typed and not rendered as bold.
        QVERIFY(
            scene.state->memory().add(QStringLiteral("Say <b>hi</b> to Alex"), MemoryKind::Style, std::nullopt, false));
        PanelScene view(scene, scene.action("clearer", scene.loopbackEngine(server)));
        // Differs from the reply in one word, "cant" against "can’t", which is the single change
        // the statistics count below.
        view.panel->setSample(QStringLiteral("Thanks for the invite, but I cant make it this week."));
        QTest::mouseClick(view.panel->runButton(), Qt::LeftButton);
        // The diff appears only when the reply is complete. Waiting for it first is also what
        // allows the tester's diff to be dereferenced below.
        QTRY_VERIFY(view.panel->diffText()->isVisible());
        QVERIFY(view.panel->diffText()->showsDeletions());
        QCOMPARE(view.panel->diffText()->fontSize(), 13.5);
        QCOMPARE(view.panel->diffText()->diff(), *view.tester.diff());
        QVERIFY(!view.panel->plainResultLabel()->isVisible());
        QVERIFY(!view.panel->streamedLabel()->isVisible());
        const QString stats = view.panel->statsLabel()->text();
        // Only the beginning and the end of the line are compared; what stands between them is
        // left open.
        QVERIFY2(stats.startsWith(QStringLiteral("1 changes · ")), qPrintable(stats));
        QVERIFY(stats.endsWith(QStringLiteral(" · 1 memory")));
        QCOMPARE(view.panel->statsLabel()->toolTip(), plainToolTip(QStringLiteral("• Say <b>hi</b> to Alex")));
    }

    void summariesShowPlainTextAndWordCounts()
    {
        LoopbackHttpServer server;
        // The reply has blanks at both ends, which must be trimmed, and tags, which must survive
        // as literal characters. That is why the label's text format is checked too.
        server.respondWith(
            LoopbackResponse::eventStream({contentChunk("  We meet <i>Monday</i>. \n"), "data: [DONE]"}));
        TesterScene scene;
        PanelScene view(scene, scene.action("summarize", scene.loopbackEngine(server)));
        view.panel->setSample(QStringLiteral("We met today and agreed to meet again on Monday."));
        QTest::mouseClick(view.panel->runButton(), Qt::LeftButton);
        QTRY_VERIFY(view.panel->plainResultLabel()->isVisible());
        QCOMPARE(view.panel->plainResultLabel()->text(), QStringLiteral("We meet <i>Monday</i>."));
        QCOMPARE(view.panel->plainResultLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!view.panel->diffText()->isVisible());
        // The sample has ten words. The reply has three, "We", "meet" and "<i>Monday</i>.", since
        // a tagged word without spaces counts as one.
        QVERIFY(view.panel->statsLabel()->text().startsWith(QStringLiteral("10 → 3 words · ")));
        // The first count follows the sample as it is edited.
        view.panel->sampleField()->setPlainText(QStringLiteral("Two words"));
        // No second run takes place: the sample is now two words long, while the count for the
        // finished reply stays at three.
        QVERIFY(view.panel->statsLabel()->text().startsWith(QStringLiteral("2 → 3 words · ")));
    }

    void aFailureShowsThePartialReplyAndTheMessage()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({contentChunk("Thanks for")});
        response.framing = LoopbackResponse::Framing::UntilClose;
        // Promises far more bytes than are sent. When the connection then drops, the body is
        // plainly cut short, so the client cannot take the closed connection for a normal end.
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Length", "100000"));
        response.ending = LoopbackResponse::Ending::Drop;
        server.respondWith(response);
        TesterScene scene;
        PanelScene view(scene, scene.action("clearer", scene.loopbackEngine(server)));
        QTest::mouseClick(view.panel->runButton(), Qt::LeftButton);
        QTRY_VERIFY(view.panel->errorLabel()->isVisible());
        QCOMPARE(view.panel->errorLabel()->text(), *view.tester.error());
        QVERIFY(view.panel->streamedLabel()->isVisible());
        // The partial reply stays next to the error, and Run comes back so that the test can be
        // tried again.
        QCOMPARE(view.panel->streamedLabel()->text(), QStringLiteral("Thanks for"));
        QVERIFY(view.panel->runButton()->isVisible());
        QVERIFY(!view.panel->statsLabel()->isVisible());
    }

    void runWithoutAModelSaysSo()
    {
        TesterScene scene;
        PanelScene view(scene, scene.action("clearer", std::nullopt));
        // Run is disabled without a model, so the tester is called directly. The error has to be
        // there as soon as run returns, because no request is made that could be waited for.
        view.tester.run(view.action, view.panel->sample());
        QVERIFY(view.panel->errorLabel()->isVisible());
        QCOMPARE(view.panel->errorLabel()->text(), QStringLiteral("Pick a model first."));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(TestTryItPanel)
#include "test_try_it_panel.moc"
