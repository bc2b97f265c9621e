// The llama.cpp runtime on generated models: loading and unloading, the change notification, the
// keep-alive, the context, prompts, and how a generation stops.

#include "engines/LlamaLoadedModel.h"
#include "engines/LlamaRuntime.h"
#include "support/TestModels.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace scrivlet;

namespace {

using PreloadResult = std::optional<std::optional<EngineError>>;

// Runs preload to its end and stores the outcome. The outer optional stays empty until the await
// resumes; the inner one is then empty on success or holds the error. Path and name are taken by
// value, so the suspended coroutine owns its copies.
QCoro::Task<> preloadInto(PreloadResult& result, LlamaRuntime& runtime, QString path, QString name)
{
    result = co_await runtime.preload(std::move(path), std::move(name));
}

// unload yields no value, so the flag is what tells the waiting helper that the await has resumed.
QCoro::Task<> unloadThenMark(bool& done, LlamaRuntime& runtime, QString path)
{
    co_await runtime.unload(std::move(path));
    done = true;
}

} // namespace

// Two kinds of test share this class. Some drive m_runtime and wait on the event loop, because its
// work finishes later; the others load a LlamaLoadedModel themselves and call it directly, so its
// results are complete when the call returns.
class TestLlamaRuntime : public QObject
{
    Q_OBJECT

    std::unique_ptr<LlamaRuntime> m_runtime;
    // Holds the model files that the damaged-file rows write; the directory is removed along with
    // the test object.
    QTemporaryDir m_folder;

    // Turns the asynchronous preload into a blocking call: it starts the coroutine, then runs the
    // event loop until the result is there. Success is nullopt. A timeout becomes a
    // generationFailed error, which equals none of the values the tests expect.
    std::optional<EngineError> preload(const QString& path, const QString& name = QStringLiteral("Tiny"))
    {
        PreloadResult result;
        preloadInto(result, *m_runtime, path, name);
        // On failure QTRY_VERIFY executes a bare return, which does not compile in a function that
        // returns a value. The lambda gives it a void function to leave.
        [&] { QTRY_VERIFY(result.has_value()); }();
        return result.value_or(EngineError::generationFailed(QStringLiteral("preload never finished")));
    }

    // Blocks until the unload coroutine has finished, so that a test can check the path and the
    // signal count right after the call.
    void unload(const QString& path)
    {
        bool done = false;
        unloadThenMark(done, *m_runtime, path);
        QTRY_VERIFY(done);
    }

private slots:
    void initTestCase()
    {
        runOnProcessors();
        // Generates the default model up front. If this fails, Qt Test runs none of the test
        // functions, instead of failing each of them on an empty path.
        QVERIFY(!sharedTestModel().isEmpty());
    }

    // Runs before every test function and every data row, so no loaded model or keep-alive setting
    // carries over from one to the next.
    void init() { m_runtime = std::make_unique<LlamaRuntime>(); }
    void cleanup() { m_runtime.reset(); }

    void preloadLoadsOnceAndTellsEachChange()
    {
        QSignalSpy changes(m_runtime.get(), &LlamaRuntime::didChange);
        QCOMPARE(m_runtime->loadedPath(), std::nullopt);
        QCOMPARE(preload(sharedTestModel()), std::nullopt);
        QCOMPARE(m_runtime->loadedPath(), sharedTestModel());
        QCOMPARE(changes.count(), 2); // the old model dropped (there was none), the new one loaded

        // The path is already loaded, so nothing is dropped or loaded and the count stays at 2.
        QCOMPARE(preload(sharedTestModel()), std::nullopt);
        QCOMPARE(changes.count(), 2);

        // Other options give another model file. Replacing the loaded one signals twice, once for
        // the drop and once for the load: 2 + 2 = 4.
        QCOMPARE(preload(sharedTestModel({.endOfSequenceAllowed = true})), std::nullopt);
        QCOMPARE(m_runtime->loadedPath(), sharedTestModel({.endOfSequenceAllowed = true}));
        QCOMPARE(changes.count(), 4);
    }

    void unloadDropsOnlyItsOwnPath()
    {
        QCOMPARE(preload(sharedTestModel()), std::nullopt);
        // Created after the preload, so the two signals of the load are not counted and the
        // expected numbers start from 0.
        QSignalSpy changes(m_runtime.get(), &LlamaRuntime::didChange);
        // This path is not the loaded one, so the call must finish without dropping the model or
        // signalling.
        unload(sharedTestModel({.endOfSequenceAllowed = true}));
        QCOMPARE(m_runtime->loadedPath(), sharedTestModel());
        QCOMPARE(changes.count(), 0);

        unload(sharedTestModel());
        QCOMPARE(m_runtime->loadedPath(), std::nullopt);
        QCOMPARE(changes.count(), 1);
    }

    void unloadNowDropsWhateverIsLoaded()
    {
        QCOMPARE(preload(sharedTestModel()), std::nullopt);
        QSignalSpy changes(m_runtime.get(), &LlamaRuntime::didChange);
        m_runtime->unloadNow();
        // unloadNow is not awaited here, so the test waits for the signal before it looks at the
        // path.
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(m_runtime->loadedPath(), std::nullopt);
    }

    void keepAliveUnloadsAfterItsTime()
    {
        m_runtime->setKeepLoadedSeconds(0.2);
        QCOMPARE(preload(sharedTestModel()), std::nullopt);
        QSignalSpy changes(m_runtime.get(), &LlamaRuntime::didChange);
        // The path and the signal are polled separately, so the test does not depend on which of
        // the two changes first. The default limit of 5 seconds leaves ample room for the 0.2
        // seconds set above.
        QTRY_COMPARE(m_runtime->loadedPath(), std::nullopt);
        QTRY_COMPARE(changes.count(), 1);
    }

    void keepAliveOfZeroKeepsTheModelUntilItIsSetAgain()
    {
        // Set to 0 while an unload is armed: the unload is called off.
        m_runtime->setKeepLoadedSeconds(1.0);
        QCOMPARE(preload(sharedTestModel()), std::nullopt);
        m_runtime->setKeepLoadedSeconds(0);
        QCOMPARE(m_runtime->keepLoadedSeconds(), 0.0);
        // The wait runs 300 ms past the 1.0 second that was set before the preload. An unload
        // still armed would have fired by then, and the path below would be empty.
        QTest::qWait(1300);
        QCOMPARE(m_runtime->loadedPath(), sharedTestModel());

        // Set again: the model goes that long after the setting.
        m_runtime->setKeepLoadedSeconds(0.1);
        QTRY_COMPARE(m_runtime->loadedPath(), std::nullopt);
    }

    void damagedOrMissingFileLoadsNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        // The line is 31 bytes long, so the file has 3,100 bytes: it is refused for its content,
        // not for being empty.
        QTest::newRow("not a model") << QByteArray("this is not a GGUF file at all\n").repeated(100) << true;
        QTest::newRow("cut short") << QByteArray() << true; // filled in from a real model below
        QTest::newRow("missing") << QByteArray() << false;
    }

    // Loads a good model first and then tries the bad path, to show both which error comes back
    // and what becomes of the model that was loaded.
    void damagedOrMissingFileLoadsNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        // The row's tag names the file, such as "cut short.gguf", so the rows do not overwrite
        // each other and nothing exists under the name of the missing one.
        const QString path = m_folder.filePath(QStringLiteral("%1.gguf").arg(QTest::currentDataTag()));
        if (exists) {
            // Empty content together with exists marks the "cut short" row. It gets the first half
            // of a real model, which begins like a valid file and ends too early.
            if (content.isEmpty()) {
                QFile model(sharedTestModel());
                QVERIFY(model.open(QIODevice::ReadOnly));
                content = model.readAll().left(model.size() / 2);
            }
            // The file is closed, and its buffer written out, when this block ends. That has to
            // happen before the preload below reads the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(preload(sharedTestModel()), std::nullopt);
        const std::optional<EngineError> failure = preload(path, QStringLiteral("Broken Model"));
        // A file that is there but cannot be loaded and a file that is absent give different
        // errors. Both carry the name passed to preload, not the file name.
        QCOMPARE(failure,
            exists ? EngineError::modelLoadFailed(QStringLiteral("Broken Model"))
                   : EngineError::modelNotDownloaded(QStringLiteral("Broken Model")));
        // The old model was dropped before the load was tried.
        QCOMPARE(m_runtime->loadedPath(), std::nullopt);
    }

    // Each row gives a template, the whole prompt expected from it, and the leading part that ends
    // exactly where the user's text begins.
    void promptUsesTheModelsTemplateOrChatMl_data()
    {
        QTest::addColumn<QString>("chatTemplate");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("instructions");
        // The prompt ends with the assistant's header left open, so what the model generates next
        // is the reply itself. "Hällo" has 5 characters but 6 bytes in UTF-8, which would expose a
        // mix-up of the two lengths.
        const QString chatMl
            = QStringLiteral("<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\nHällo<|im_end|>\n"
                             "<|im_start|>assistant\n");
        const QString chatMlInstructions
            = QStringLiteral("<|im_start|>system\nBe brief.<|im_end|>\n<|im_start|>user\n");
        QTest::newRow("ChatML template") << TestModelOptions().chatTemplate << chatMl << chatMlInstructions;
        // A template that cannot be applied is no error: the expected values are those of the
        // ChatML row.
        QTest::newRow("unusable template")
            << QStringLiteral("{{ nothing llama.cpp knows }}") << chatMl << chatMlInstructions;
        // Run as a script, this fragment would print just its opening markers. The full Llama 2
        // layout is expected because llama.cpp recognises a template by such markers and applies
        // its own formatting.
        QTest::newRow("Llama 2 template")
            << QStringLiteral("{% if messages[0]['role'] == 'system' %}[INST] <<SYS>>{% endif %}")
            << QStringLiteral("[INST] <<SYS>>\nBe brief.\n<</SYS>>\n\nHällo [/INST]")
            << QStringLiteral("[INST] <<SYS>>\nBe brief.\n<</SYS>>\n\n");
    }

    // The prompt, and its part that every request with the same instructions shares.
    void promptUsesTheModelsTemplateOrChatMl()
    {
        QFETCH(QString, chatTemplate);
        QFETCH(QString, prompt);
        QFETCH(QString, instructions);
        TestModelOptions options;
        options.chatTemplate = chatTemplate;
        auto model = LlamaLoadedModel::load(sharedTestModel(options), QStringLiteral("Tiny"), 1);
        QVERIFY(model);
        const QString system = QStringLiteral("Be brief.");
        QCOMPARE((*model)->buildPrompt(system, QStringLiteral("Hällo")), prompt);
        QCOMPARE((*model)->instructionsOf(prompt, system, QStringLiteral("Hällo")), instructions);
        // A text that starts as the stand-in for another text does.
        const QString other = QStringLiteral("a cat");
        QVERIFY((*model)->buildPrompt(system, other).startsWith(instructions + other));
        // The result must still end right before "a cat". One letter more would make the shared
        // part depend on the user's text, and requests with the same instructions would no longer
        // agree on it.
        QCOMPARE((*model)->instructionsOf((*model)->buildPrompt(system, other), system, other), instructions);
    }

    void contextOnlyGrows()
    {
        TestModelOptions options;
        // Large enough for both sizes asked for below, 4,096 and 10,240.
        options.contextLength = 16384;
        auto loaded = LlamaLoadedModel::load(sharedTestModel(options), QStringLiteral("Tiny"), 1);
        QVERIFY(loaded);
        LlamaLoadedModel& model = **loaded;
        // Loading a model creates no context yet; the first ensureContext does.
        QCOMPARE(model.contextSize(), 0u);
        QCOMPARE(model.ensureContext(4096), std::nullopt);
        QCOMPARE(model.contextSize(), 4096u);
        QCOMPARE(model.ensureContext(10240), std::nullopt);
        QCOMPARE(model.contextSize(), 10240u);
        // A smaller need is met by the larger context that is already there, so the size stays at
        // 10,240.
        QCOMPARE(model.ensureContext(4096), std::nullopt);
        QCOMPARE(model.contextSize(), 10240u);
    }

    // The rows differ in how much the two prompts have in common: the instructions and the text up
    // to "Fix: t", the entire prompt, or no more than the template's opening.
    void replyAfterAnotherRequestEqualsOneFromAFreshContext_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("earlierUser");
        QTest::addColumn<QString>("user");
        // The earlier request is always {"Be brief.", earlierUser}.
        QTest::newRow("same instructions, other text")
            << QStringLiteral("Be brief.") << QStringLiteral("Fix: teh cat sat on teh mat.")
            << QStringLiteral("Fix: the dog ran to tomorow.");
        QTest::newRow("the same request again") << QStringLiteral("Be brief.") << QStringLiteral("Fix: teh cat sat.")
                                                << QStringLiteral("Fix: teh cat sat.");
        QTest::newRow("other instructions")
            << QStringLiteral("Fix spelling and grammar. Reply with the text only.")
            << QStringLiteral("Fix: teh cat sat.") << QStringLiteral("Fix: teh cat sat.");
    }

    // The context keeps what the earlier run left in it; the reply must not depend on it.
    void replyAfterAnotherRequestEqualsOneFromAFreshContext()
    {
        QFETCH(QString, system);
        QFETCH(QString, earlierUser);
        QFETCH(QString, user);
        // Each call has its own cancel flag and collects the pieces into one string. The returned
        // failure is dropped, because the texts are what is compared.
        auto reply = [](LlamaLoadedModel& model, const GenerationRequest& request) {
            QString text;
            LlamaCancelFlag cancel;
            model.runGeneration(
                QStringLiteral("Tiny"), request, cancel, [&text](const QString& piece) { text += piece; });
            return text;
        };
        const GenerationRequest request {system, user, 0.1, 60};
        // Two separate loads of the same file: one serves the earlier request first, the other
        // sees just the request under test.
        auto used = LlamaLoadedModel::load(sharedTestModel(), QStringLiteral("Tiny"), 1);
        auto fresh = LlamaLoadedModel::load(sharedTestModel(), QStringLiteral("Tiny"), 1);
        QVERIFY(used && fresh);
        reply(**used, GenerationRequest {QStringLiteral("Be brief."), earlierUser, 0.1, 60});
        const QString expected = reply(**fresh, request);
        // Guards the comparison below: two empty or very short replies would be equal without
        // proving anything.
        QVERIFY(expected.size() > 50);
        QCOMPARE(reply(**used, request), expected);
    }

    void contextKeepsNothingOfTheTextOrReply_data()
    {
        QTest::addColumn<bool>("endOfSequenceAllowed");
        QTest::addColumn<int>("cancelAfter"); // pieces; -1 never, 0 before the prompt
        QTest::addColumn<bool>("keepsInstructions");
        QTest::newRow("reply ended") << true << -1 << true;
        QTest::newRow("reply at its limit") << false << -1 << true;
        QTest::newRow("cancelled in the reply") << false << 3 << true;
        // No prompt has been decoded when the run stops, so not even the instructions are held.
        QTest::newRow("cancelled before the prompt") << false << 0 << false;
    }

    // Between requests the context holds the instructions, so that the next fix starts from them,
    // and never the user's text or the reply.
    void contextKeepsNothingOfTheTextOrReply()
    {
        QFETCH(bool, endOfSequenceAllowed);
        QFETCH(int, cancelAfter);
        QFETCH(bool, keepsInstructions);
        auto loaded = LlamaLoadedModel::load(
            sharedTestModel({.endOfSequenceAllowed = endOfSequenceAllowed}), QStringLiteral("Tiny"), 1);
        QVERIFY(loaded);
        LlamaLoadedModel& model = **loaded;
        const GenerationRequest request {QStringLiteral("Fix spelling and grammar. Reply with the text only."),
            QStringLiteral("Fix: teh cat sat on teh mat, and then it sat on the sofa."), 0.1, 200};
        const QString prompt = model.buildPrompt(request.system, request.user);
        // Counts the tokens of the part of the prompt before the user's text; this is the most the
        // context may hold after the run.
        const std::size_t instructionTokens
            = model.tokenize(model.instructionsOf(prompt, request.system, request.user), true).size();
        // The user's text must add more than 10 tokens. Otherwise a context that kept it could
        // hardly be told from one that holds the instructions alone.
        QVERIFY(model.tokenize(prompt, true).size() > instructionTokens + 10);
        LlamaCancelFlag cancel;
        if (cancelAfter == 0)
            cancel.cancel();
        int pieces = 0;
        model.runGeneration(QStringLiteral("Tiny"), request, cancel, [&](const QString&) {
            // The count is 1 at the first piece, so -1 and 0 never match here; with 3 the flag is
            // set during the third piece.
            if (++pieces == cancelAfter)
                cancel.cancel();
        });
        // An upper bound, not an exact count: holding fewer tokens than the instructions have is
        // allowed.
        QVERIFY(model.heldTokens() <= instructionTokens);
        QCOMPARE(model.heldTokens() > 0, keepsInstructions);
    }

    void cancelStopsBeforeTheNextToken()
    {
        auto loaded = LlamaLoadedModel::load(sharedTestModel(), QStringLiteral("Tiny"), 1);
        QVERIFY(loaded);
        LlamaCancelFlag cancel;
        int pieces = 0;
        int piecesAfterCancel = 0;
        // This model does not end its replies by itself, so without the cancel the run would go on
        // to 2,000 tokens.
        GenerationRequest request {QStringLiteral("Be brief."), QStringLiteral("Write a long story."), 0.1, 2000};
        const std::optional<StreamFailure> failure
            = (*loaded)->runGeneration(QStringLiteral("Tiny"), request, cancel, [&](const QString&) {
                  // Checked before the flag is set below, so the third piece, which sets it, is
                  // not counted. A fourth piece would be.
                  if (cancel.isCancelled())
                      ++piecesAfterCancel;
                  if (++pieces == 3)
                      cancel.cancel();
              });
        QCOMPARE(failure, StreamFailure(StreamCancelled()));
        QCOMPARE(pieces, 3);
        QCOMPARE(piecesAfterCancel, 0);
    }

    void generationStopsOnceItsStreamEnds()
    {
        // The consumer ends the stream at its first piece. The worker has run on meanwhile by what
        // the main thread's latency allows, but stops far short of the ~4,000 tokens of the reply.
        auto channel = LlamaReplyChannel::create(m_runtime.get());
        int pieces = 0;
        std::optional<LlamaReplyChannel::End> end;
        // One delivery can stand for several items, so the callback takes until the channel is
        // empty. An item is either a piece of text or the End, which carries the failure.
        channel->setOnDelivery([&] {
            while (auto item = channel->take()) {
                if (std::holds_alternative<QString>(*item))
                    ++pieces;
                else
                    end = std::get<LlamaReplyChannel::End>(*item);
            }
            channel->cancel();
        });
        m_runtime->generate(
            GenerationRequest {QStringLiteral("Be brief."), QStringLiteral("Write a long story."), 0.1, 16000},
            sharedTestModel(), QStringLiteral("Tiny"), channel);
        // The End still arrives after the consumer has cancelled, and it reports the cancellation.
        QTRY_VERIFY(end.has_value());
        QCOMPARE(end->failure, StreamFailure(StreamCancelled()));
        QVERIFY2(pieces < 1000, qPrintable(QString::number(pieces)));
        // The callback refers to the local variables of this test, so it is removed before they go
        // out of scope.
        channel->setOnDelivery({});
    }

    void cancelBeforeThePromptStopsAtOnce()
    {
        auto loaded = LlamaLoadedModel::load(sharedTestModel(), QStringLiteral("Tiny"), 1);
        QVERIFY(loaded);
        LlamaCancelFlag cancel;
        cancel.cancel();
        int pieces = 0;
        // An empty request is enough, since the flag is already set. The outcome is the same
        // StreamCancelled as for a cancel in the middle of a reply.
        const std::optional<StreamFailure> failure = (*loaded)->runGeneration(
            QStringLiteral("Tiny"), GenerationRequest(), cancel, [&](const QString&) { ++pieces; });
        QCOMPARE(failure, StreamFailure(StreamCancelled()));
        QCOMPARE(pieces, 0);
    }
};

// Provides a QCoreApplication, whose event loop the waiting macros and the coroutines need; no
// display is required.
QTEST_GUILESS_MAIN(TestLlamaRuntime)
#include "test_llama_runtime.moc"
