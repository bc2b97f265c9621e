// Trying an action on a sample text: a generated llama.cpp model, a user-added API at a real
// llama-server and scripted loopback servers; stopping, replacing and dropping a test; and that a
// test leaves no trace in the history, the counts or the memory.

#include "TesterScene.h"

#include "engines/LlamaRuntime.h"
#include "memory/HistoryStore.h"
#include "memory/MemoryStore.h"
#include "memory/StatsStore.h"
#include "model/Preferences.h"
#include "model/ReplyCleanup.h"
#include "settings/actions/ActionTester.h"
#include "support/LlamaServerProcess.h"

#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace scrivlet;
using namespace scrivlet::test;
using namespace scrivlet::testing;

namespace {

// The request's system text as the server received it.
QString systemText(const LoopbackRequest& request)
{
    // Both parse and at throw, on a body that is not JSON and on a missing key, so a malformed
    // request ends the test here instead of passing for a request without a system text.
    const nlohmann::json body = nlohmann::json::parse(request.body.toStdString());
    for (const nlohmann::json& message : body.at("messages")) {
        // Returns at the first system message, so a second one would go unseen.
        if (message.at("role") == "system")
            return QString::fromStdString(message.at("content").get<std::string>());
    }
    return QString();
}

// Eleven words long: the summary test expects its stats line to start with "11 → ". The missing
// apostrophe in "cant" gives the model something to correct.
const QString sample = QStringLiteral("Thanks for the invite, but I cant make it this week.");
// A sample the memories of these tests are about.
const QString teamSample = QStringLiteral("Tell Alex Moreau the design team cant make it this week.");

} // namespace

// Each test builds its own scene and then its tester, so the tester is destroyed before the state
// it refers to; a loopback server is declared before both and outlives them. A test calls run(),
// lets the QTRY macros spin the event loop until isRunning() turns false or some text has
// streamed, and then reads what the tester holds.
class TestActionTester : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { runOnProcessors(3); }

    void withoutAnEngineNothingStarts()
    {
        TesterScene scene;
        ActionTester tester(*scene.state);
        QSignalSpy changes(&tester, &ActionTester::changed);
        // The action names no engine of its own and this scene has set no default one, so run()
        // has nothing to call. It refuses before it returns, which is why the checks below need no
        // waiting.
        tester.run(scene.action("clearer", std::nullopt), sample);
        QCOMPARE(tester.error(), std::optional<QString>("Pick a model first."));
        QVERIFY(!tester.isRunning());
        QCOMPARE(tester.streamed(), QString());
        QCOMPARE(tester.diff(), std::nullopt);
        // The whole refusal is announced by a single signal, with the error already set.
        QCOMPARE(changes.count(), 1);
    }

    void localModelGivesADiff()
    {
        TesterScene scene;
        // With no engine in the action, run() takes this default, so it must be set before the
        // test starts.
        scene.state->prefs().setDefaultEngine(scene.localEngine({.endOfSequenceAllowed = true}));
        ActionTester tester(*scene.state);
        tester.run(scene.action("clearer", std::nullopt), sample);
        QVERIFY(tester.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!tester.isRunning(), 30000);
        QCOMPARE(tester.error(), std::nullopt);
        QVERIFY(!tester.showsPlainResult());
        QVERIFY(!tester.streamed().isEmpty());
        // What a generated model writes cannot be known beforehand, so the expected result and
        // diff are worked out from the streamed text. This checks that the tester uses the same
        // cleanup and the same comparison, not what the model said.
        QCOMPARE(tester.result(), cleanOutput(tester.streamed(), sample));
        QCOMPARE(tester.diff(), std::optional(TextDiff(sample, tester.result())));
        QVERIFY(tester.seconds().has_value());
        QVERIFY(tester.statsText(sample).startsWith(QString::number(tester.diff()->changeCount()) + " changes · "));
    }

    void customApiAtALlamaServerGivesAPlainSummary()
    {
        const QString key = QStringLiteral("sk-tester");
        // The server gets the same key as the provider added below, so the request has to carry
        // the provider's stored key to be answered.
        LlamaServerProcess server(sharedTestModel({.endOfSequenceAllowed = true}), key);
        QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
        TesterScene scene;
        const QString provider = scene.addCustomProvider(server.baseUrl(), LlamaServerProcess::modelName, key);
        ActionTester tester(*scene.state);
        tester.run(scene.action("summarize", EngineChoice::provider(provider, QString())), sample);
        QTRY_VERIFY_WITH_TIMEOUT(!tester.isRunning(), 30000);
        QCOMPARE(tester.error(), std::nullopt);
        QVERIFY(tester.showsPlainResult());
        QVERIFY(!tester.streamed().isEmpty());
        QCOMPARE(tester.result(), cleanOutput(tester.streamed(), sample));
        // A plain result still has a diff behind it. What the panel shows is decided by
        // showsPlainResult(), so a missing diff is no sign of a plain result.
        QVERIFY(tester.diff().has_value());
        // Counts the words of the sample text passed in, 11 here, and not the changes that a diff
        // result would start with.
        QVERIFY2(tester.statsText(sample).startsWith("11 → "), qPrintable(tester.statsText(sample)));
        QVERIFY(tester.statsText(sample).contains(" words · "));
        // The first number counts the sample as it now stands in the editor.
        QVERIFY(tester.statsText(QStringLiteral("Two words")).startsWith("2 → "));
    }

    void theRequestIsAFixWithoutAnApp()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream({contentChunk("Thanks, but I can’t."), "data: [DONE]"}));
        TesterScene scene;
        MemoryStore& memory = scene.state->memory();
        // The third argument ties a memory to one app, and null leaves it general. Two general
        // memories and one for Mail let the checks below tell whether the lookup takes in an app's
        // own.
        QVERIFY(memory.add(QStringLiteral("Alex Moreau"), MemoryKind::Word, std::nullopt, false));
        QVERIFY(memory.add(QStringLiteral("I manage the design team"), MemoryKind::About, std::nullopt, false));
        QVERIFY(memory.add(QStringLiteral("Signal"), MemoryKind::Word, QStringLiteral("Mail"), false)); // one app's
        ActionTester tester(*scene.state);
        // This sample mentions both the person and the design team, so both general memories have
        // a reason to be found.
        tester.run(scene.action("friendlier", scene.loopbackEngine(server)), teamSample);
        QTRY_VERIFY(!tester.isRunning());
        QCOMPARE(tester.error(), std::nullopt);

        QCOMPARE(server.requests().size(), 1);
        const QString system = systemText(server.requests().first());
        QVERIFY(system.startsWith(QStringLiteral("You are Scrivlet, an expert editor built into the writer’s "
                                                 "computer. They selected some text and asked you to work on it.")));
        // This is the wide wording of the notes, for an action that may change tone. The "fix"
        // action gets the narrow one, checked in narrowActionsAskForNarrowNotes().
        QVERIFY(system.contains(QStringLiteral("Use them to get names, terms, tone, and context right")));
        QVERIFY(system.contains(QStringLiteral("Alex Moreau")));
        // A test runs outside any app, so a memory kept for Mail must stay out of the prompt.
        QVERIFY(!system.contains(QStringLiteral("Signal")));

        QCOMPARE(tester.memories().size(), 2);
        QCOMPARE(tester.memoriesSuffix(), QStringLiteral(" · 2 memories"));
        // The expected text is built from the tester's own list, so the order of the memories may
        // vary. What is fixed is the form: one bullet for each memory, with line breaks only
        // between them.
        QCOMPARE(tester.memoriesToolTip(),
            QStringLiteral("• ") + tester.memories().at(0).text + QStringLiteral("\n• ")
                + tester.memories().at(1).text);
        QVERIFY(tester.statsText(teamSample).endsWith(QStringLiteral(" · 2 memories")));
    }

    void narrowActionsAskForNarrowNotes()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream({contentChunk("Thanks."), "data: [DONE]"}));
        TesterScene scene;
        QVERIFY(scene.state->memory().add(QStringLiteral("Alex Moreau"), MemoryKind::Word, std::nullopt, false));
        ActionTester tester(*scene.state);
        // The sample holds the remembered name, so the lookup finds exactly one memory. That also
        // covers the singular "1 memory" in the suffix.
        tester.run(scene.action("fix", scene.loopbackEngine(server)), QStringLiteral("Ask Alex Moreau."));
        QTRY_VERIFY(!tester.isRunning());
        QVERIFY(systemText(server.requests().first()).contains(QStringLiteral("Use them only to get names")));
        QCOMPARE(tester.memoriesSuffix(), QStringLiteral(" · 1 memory"));
    }

    void withMemoryOffThereIsNoLookup()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream({contentChunk("Thanks."), "data: [DONE]"}));
        TesterScene scene;
        QVERIFY(scene.state->memory().add(QStringLiteral("Alex Moreau"), MemoryKind::Word, std::nullopt, false));
        // The memory is already stored and matches the sample, so the empty list and the prompt
        // without the name below come from this preference and not from an empty store.
        scene.state->prefs().setUseMemory(false);
        ActionTester tester(*scene.state);
        tester.run(scene.action("clearer", scene.loopbackEngine(server)), QStringLiteral("Ask Alex Moreau."));
        QTRY_VERIFY(!tester.isRunning());
        QCOMPARE(tester.memories(), QList<MemoryItem>());
        QCOMPARE(tester.memoriesSuffix(), QString());
        QVERIFY(!systemText(server.requests().first()).contains(QStringLiteral("Alex Moreau")));
    }

    void anEmptyReplyIsNoError_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        // The end marker alone is a complete reply, so the run counts as finished, unlike one that
        // is cut off before the marker.
        QTest::newRow("nothing at all") << QList<QByteArray> {"data: [DONE]"};
        QTest::newRow("only white space") << QList<QByteArray> {contentChunk(" \n "), "data: [DONE]"};
    }

    void anEmptyReplyIsNoError()
    {
        QFETCH(QList<QByteArray>, lines);
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream(lines));
        TesterScene scene;
        ActionTester tester(*scene.state);
        tester.run(scene.action("clearer", scene.loopbackEngine(server)), QStringLiteral("See you soon"));
        QTRY_VERIFY(!tester.isRunning());
        QCOMPARE(tester.error(), std::nullopt);
        QCOMPARE(tester.result().trimmed(), QString());
        QVERIFY(tester.diff().has_value());
        // "See you soon" has three words, and with nothing in the reply to match, each is a change
        // of its own: 3.
        QCOMPARE(tester.diff()->changeCount(), 3);
        // The second row may leave white space in the result, so segments that are not deletions
        // are accepted as long as they hold no visible text.
        for (const TextDiff::Segment& segment : tester.diff()->segments())
            QVERIFY(segment.kind == TextDiff::Kind::Deleted || segment.text.trimmed().isEmpty());
        // A time is kept because the run finished; stopped and failed runs have none.
        QVERIFY(tester.seconds().has_value());
    }

    void aServerFailingMidStreamKeepsThePartialReply()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({contentChunk("Thanks for "), contentChunk("the")});
        response.framing = LoopbackResponse::Framing::UntilClose;
        // The header promises 100000 bytes, but the connection drops after two short chunks. The
        // client can therefore tell a cut-off reply from one that simply ended.
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Length", "100000"));
        response.ending = LoopbackResponse::Ending::Drop;
        server.respondWith(response);
        TesterScene scene;
        ActionTester tester(*scene.state);
        tester.run(scene.action("clearer", scene.loopbackEngine(server)), sample);
        QTRY_VERIFY(!tester.isRunning());
        QCOMPARE(tester.streamed(), QStringLiteral("Thanks for the"));
        // The server answered, so it is not called unreachable.
        QCOMPARE(tester.error(),
            std::optional(QStringLiteral("The reply from Custom API stopped before it was complete. Try again.")));
        // Only the raw streamed text survives a failure. Result, diff, time and stats line belong
        // to finished runs, so half a reply is not compared with the sample as if it were whole.
        QCOMPARE(tester.result(), QString());
        QCOMPARE(tester.diff(), std::nullopt);
        QCOMPARE(tester.seconds(), std::nullopt);
        QCOMPARE(tester.statsText(sample), QString());
    }

    void stopKeepsThePartialReplyAndEndsTheRequest()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({contentChunk("Thanks for "), contentChunk("the")});
        // The connection stays open after the two chunks, so the run cannot finish by itself and
        // stop() is sure to meet it halfway.
        response.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(response);
        TesterScene scene;
        ActionTester tester(*scene.state);
        tester.run(scene.action("clearer", scene.loopbackEngine(server)), sample);
        QTRY_COMPARE(tester.streamed(), QStringLiteral("Thanks for the"));
        // The spy starts after both chunks have arrived, so the signals of the streaming itself
        // are not counted.
        QSignalSpy changes(&tester, &ActionTester::changed);
        tester.stop();
        QVERIFY(!tester.isRunning());
        // The closed connection shows that stop() ended the request and not only the display.
        // Waiting for it also runs the event loop, so a late signal from the ended reply would
        // show up in the count below.
        QTRY_COMPARE(server.openConnections(), 0);
        QCOMPARE(changes.count(), 1); // only isRunning
        QCOMPARE(tester.streamed(), QStringLiteral("Thanks for the"));
        QCOMPARE(tester.error(), std::nullopt);
        QCOMPARE(tester.diff(), std::nullopt);
        QCOMPARE(tester.seconds(), std::nullopt);

        // Run again clears it.
        server.respondWith(LoopbackResponse::eventStream({contentChunk("Done."), "data: [DONE]"}));
        tester.run(scene.action("clearer", scene.loopbackEngine(server)), sample);
        // Checked before the event loop runs again: run() itself clears the old text, without
        // waiting for the first new chunk.
        QCOMPARE(tester.streamed(), QString());
        QTRY_VERIFY(!tester.isRunning());
        QCOMPARE(tester.streamed(), QStringLiteral("Done."));
    }

    void stopDuringTheLookupThenRunShowsOnlyTheSecondTest()
    {
        LoopbackHttpServer server;
        // Numbers the replies by the requests received so far, the current one included, so the
        // text tells which request it answers: the first gets "Reply 1.".
        server.setHandler([&server](const LoopbackRequest&) {
            const std::string reply = "Reply " + std::to_string(server.requests().size()) + ".";
            return LoopbackResponse::eventStream({contentChunk(reply), "data: [DONE]"});
        });
        TesterScene scene;
        QVERIFY(scene.state->memory().add(
            QStringLiteral("I manage the design team"), MemoryKind::About, std::nullopt, false));
        const WritingAction action = scene.action("clearer", scene.loopbackEngine(server));
        ActionTester tester(*scene.state);
        // Holds the memory lookup back, so that both runs are started while the first one is still
        // waiting for its memories.
        scene.embedder->close();
        tester.run(action, teamSample);
        QVERIFY(tester.isRunning());
        QCOMPARE(tester.memories(), QList<MemoryItem>()); // still looking them up
        tester.stop();
        tester.run(action, teamSample);
        // Lets both lookups finish. The stopped run must notice on its return that it is no longer
        // the current one.
        scene.embedder->open();
        QTRY_VERIFY(!tester.isRunning());
        // The scorer answers in order, so the first lookup ended before the second: the first test
        // had its chance to go on, and sent nothing.
        QCOMPARE(server.requests().size(), 1);
        // Both runs use the same action and text, so the number is the proof: had the first run
        // sent its request too, a second reply would have been counted.
        QCOMPARE(tester.streamed(), QStringLiteral("Reply 1."));
        QCOMPARE(tester.result(), QStringLiteral("Reply 1."));
        QCOMPARE(tester.memories().size(), 1);
    }

    void closingMidRunFreesTheLocalRuntime()
    {
        TesterScene scene;
        scene.state->prefs().setDefaultEngine(scene.localEngine({.contextLength = 16384}));
        // Held by pointer so that the test can destroy it in the middle of a run, as closing its
        // editor does.
        auto tester = std::make_unique<ActionTester>(*scene.state);
        // A long sample: its budget is thousands of tokens, more than a few seconds of work.
        const QString longSample = QStringLiteral("Please send the report by Friday. ").repeated(300);
        tester->run(scene.action("clearer", std::nullopt), longSample);
        // Text has to arrive first: by then the model is loaded and generating, so the destructor
        // below has real work to interrupt.
        QTRY_VERIFY_WITH_TIMEOUT(!tester->streamed().isEmpty(), 30000);
        QVERIFY(tester->isRunning());
        tester.reset();
        // The unload queues behind the generation, so it happens only once the generation stopped.
        LlamaRuntime::shared().unloadNow();
        // If destroying the tester left the generation going, the unload would wait behind it and
        // this check would run out of time.
        QTRY_COMPARE(LlamaRuntime::shared().loadedPath(), std::nullopt);
    }

    void closingMidRunEndsTheRequest()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({contentChunk("Thanks")});
        response.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(response);
        TesterScene scene;
        auto tester = std::make_unique<ActionTester>(*scene.state);
        tester->run(scene.action("clearer", scene.loopbackEngine(server)), sample);
        // The arrived text proves that the request is open; without this wait, zero connections
        // could just mean that none had been made yet.
        QTRY_COMPARE(tester->streamed(), QStringLiteral("Thanks"));
        tester.reset();
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void aTestRecordsNothing()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream({contentChunk("Thanks, I can’t make it."), "data: [DONE]"}));
        TesterScene scene;
        QVERIFY(scene.state->memory().add(QStringLiteral("Alex Moreau"), MemoryKind::Word, std::nullopt, false));
        const QList<MemoryItem> memoriesBefore = scene.state->memory().items();
        QSignalSpy working(scene.state.get(), &AppState::workingChanged);
        ActionTester tester(*scene.state);
        tester.run(scene.action("fix", scene.loopbackEngine(server)), QStringLiteral("Alex Moreau cant come."));
        QTRY_VERIFY(!tester.isRunning());
        // Makes sure that a memory really was looked up, so the unchanged memory list below is
        // checked after a run that used one.
        QCOMPARE(tester.memories().size(), 1);
        QCOMPARE(scene.state->history().records(), QList<FixRecord>());
        QCOMPARE(scene.state->stats().totalFixes(), 0);
        QCOMPARE(scene.state->stats().fixesToday(), 0);
        QCOMPARE(scene.state->memory().items(), memoriesBefore);
        // The app as a whole must not count as working while an action is only being tried.
        QCOMPARE(working.count(), 0);
    }

    void statsLines_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("sampleText");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("changes");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("memories");
        QTest::addColumn<QString>("line");
        // The columns after the result are changes, seconds and memories. Without memories the
        // line has no suffix at all.
        QTest::newRow("no changes") << false << "a b"
                                    << "a b" << 0 << 1.0 << 0 << "0 changes · 1.0 s";
        QTest::newRow("one change is not singular") << false << ""
                                                    << "" << 1 << 2.34 << 0 << "1 changes · 2.3 s";
        // The choice of decimals looks at the value before rounding: 9.96 is below ten, keeps one
        // decimal and reads "10.0", while 10.2 in the next row reads "10".
        QTest::newRow("just under ten seconds") << false << ""
                                                << "" << 3 << 9.96 << 0 << "3 changes · 10.0 s";
        QTest::newRow("ten seconds on") << false << ""
                                        << "" << 3 << 10.2 << 0 << "3 changes · 10 s";
        QTest::newRow("one memory") << false << ""
                                    << "" << 2 << 0.5 << 1 << "2 changes · 0.5 s · 1 memory";
        QTest::newRow("memories") << false << ""
                                  << "" << 2 << 0.5 << 2 << "2 changes · 0.5 s · 2 memories";
        // Words are split at any white space, line breaks included: 4 and 3 make 7, and the padded
        // result has 2. The time of 4.04 seconds reads "4.0".
        QTest::newRow("plain result counts words") << true << "We met on Monday.\nIt went well."
                                                   << "  Met Monday. \n"
                                                   << 7 << 4.04 << 0 << "7 → 2 words · 4.0 s";
        // The 2 changes appear nowhere, since a plain line counts words instead. The 12.5 seconds
        // read "12", so a half is not rounded up here.
        QTest::newRow("plain result with memories") << true << "one two three"
                                                    << "one" << 2 << 12.5 << 3 << "3 → 1 words · 12 s · 3 memories";
    }

    void statsLines()
    {
        QFETCH(bool, plain);
        QFETCH(QString, sampleText);
        QFETCH(QString, result);
        QFETCH(int, changes);
        QFETCH(double, seconds);
        QFETCH(int, memories);
        QFETCH(QString, line);
        // The static form takes all it needs as arguments, so every row runs without a tester, an
        // engine or a scene.
        QCOMPARE(ActionTester::statsText(plain, sampleText, result, changes, seconds, memories), line);
    }
};

QTEST_MAIN(TestActionTester)
#include "test_action_tester.moc"
