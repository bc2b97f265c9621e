// Local replies streamed from generated models through LlamaEngine: the pieces, their end, the
// failures users see, and stopping.

#include "engines/LlamaEngine.h"
#include "engines/LlamaRuntime.h"
#include "support/TestModels.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;

namespace {

// What a reader coroutine has seen of one stream. A finished reply without a failure ended by
// itself; the pieces may hold text even when there is a failure.
struct Reply
{
    QStringList pieces;
    std::optional<StreamFailure> failure;
    // Set last, after the stream has been destroyed or read to its end, so a test may look at the
    // other fields once it is true.
    bool finished = false;

    QString text() const { return pieces.join(QString()); }
};

// Reads the whole stream; cancels `token` once `cancelAfter` pieces have come (never when negative).
// The reply is shared so that a test that gives up waiting does not leave the reader writing into
// a dead one.
QCoro::Task<> readInto(std::shared_ptr<Reply> reply, TextEngine& engine, GenerationRequest request,
    CancelToken token = {}, int cancelAfter = -1)
{
    TextStream stream = engine.stream(std::move(request), token);
    QCORO_FOREACH(const StreamItem& item, stream)
    {
        if (const auto* failure = std::get_if<StreamFailure>(&item)) {
            // The failure is the last thing read from a stream; the loop does not ask for more
            // after it.
            reply->failure = *failure;
            break;
        }
        reply->pieces << std::get<QString>(item);
        // With cancelAfter at 2 the token is cancelled right after the second piece. The loop goes
        // on, because the cancellation itself still has to arrive as a failure. The default of -1
        // equals no size.
        if (reply->pieces.size() == cancelAfter)
            token.cancel();
    }
    reply->finished = true;
}

// Takes one piece and then lets the stream go out of scope, without cancelling a token. The first
// item has to be text: std::get throws if it is a failure.
QCoro::Task<> readOnePieceAndDrop(std::shared_ptr<Reply> reply, TextEngine& engine, GenerationRequest request)
{
    {
        TextStream stream = engine.stream(std::move(request), CancelToken());
        auto first = co_await stream.begin();
        reply->pieces << std::get<QString>(*first);
    }
    reply->finished = true;
}

// A short request with a low temperature. Tests vary the token limit, since that decides whether a
// reply ends early or is still running when it is stopped.
GenerationRequest request(
    qint64 maxTokens, double temperature = 0.1, QString user = QStringLiteral("Fix: teh cat sat."))
{
    return GenerationRequest {QStringLiteral("You fix spelling."), std::move(user), temperature, maxTokens};
}

} // namespace

class TestLlamaEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<LlamaRuntime> m_runtime;

    // Runs one request to its end and returns a copy of the reply. After a timeout the copy holds
    // whatever had come by then.
    Reply read(TextEngine& engine, const GenerationRequest& request)
    {
        auto reply = std::make_shared<Reply>();
        readInto(reply, engine, request);
        // QTRY_VERIFY leaves the function with a bare return when it fails, which would not
        // compile in one that returns a Reply. The lambda gives it a void function to leave.
        [&] { QTRY_VERIFY(reply->finished); }();
        return *reply;
    }

private slots:
    void initTestCase()
    {
        runOnProcessors();
        // Both models are asked for before the tests start. If one has no path this check fails,
        // and QTest then skips the tests instead of letting each fail in its own way.
        QVERIFY(!sharedTestModel().isEmpty() && !sharedTestModel({.endOfSequenceAllowed = true}).isEmpty());
    }

    // Each test and each data row gets a new runtime with no model loaded, so signal counts and
    // the loaded path do not carry over. The engines are locals of the tests and are gone before
    // cleanup destroys the runtime they refer to.
    void init() { m_runtime = std::make_unique<LlamaRuntime>(); }
    void cleanup() { m_runtime.reset(); }

    void streamsWholeCharacters_data()
    {
        QTest::addColumn<bool>("endOfSequenceAllowed");
        QTest::addColumn<double>("temperature");
        QTest::newRow("runs to its limit, greedy") << false << 0.1;
        QTest::newRow("runs to its limit, sampled") << false << 0.9;
        QTest::newRow("ends by itself") << true << 0.1;
    }

    void streamsWholeCharacters()
    {
        QFETCH(bool, endOfSequenceAllowed);
        QFETCH(double, temperature);
        // The model that cannot end its sequence always uses up its 200 tokens and so ends as
        // truncated. The other one can stop by itself and then has no failure.
        LlamaEngine engine(endOfSequenceAllowed ? sharedTestModel({.endOfSequenceAllowed = true}) : sharedTestModel(),
            QStringLiteral("Tiny"), *m_runtime);
        const Reply reply = read(engine, request(200, temperature));
        if (endOfSequenceAllowed)
            QCOMPARE(reply.failure, std::nullopt);
        else
            QCOMPARE(reply.failure, StreamFailure(EngineError::truncated()));
        QVERIFY(!reply.pieces.isEmpty());
        for (const QString& piece : reply.pieces) {
            QVERIFY(!piece.isEmpty());
            // A character's bytes may be spread over several tokens. They have to be held back
            // until the character is whole, otherwise a piece would contain half a surrogate pair
            // or a replacement character.
            QVERIFY(QStringView(piece).isValidUtf16());
            QVERIFY2(!piece.contains(QChar::ReplacementCharacter), qPrintable(piece));
        }
    }

    // Both temperatures are low but not zero, and both must give the same text every time. The
    // sampled row above uses 0.9.
    void greedyRepliesRepeatExactly_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::newRow("0.05") << 0.05;
        QTest::newRow("0.15") << 0.15;
    }

    void greedyRepliesRepeatExactly()
    {
        QFETCH(double, temperature);
        LlamaEngine engine(sharedTestModel(), QStringLiteral("Tiny"), *m_runtime);
        const Reply first = read(engine, request(120, temperature));
        const Reply second = read(engine, request(120, temperature));
        // Two empty or very short replies would match without proving much, so a minimum length is
        // checked first.
        QVERIFY(first.text().size() > 100);
        QCOMPARE(second.text(), first.text());
    }

    // A limit of zero tokens is treated as a limit reached at once: the same failure as a reply
    // cut short, with no piece before it.
    void noBudgetEndsTruncatedWithoutText()
    {
        LlamaEngine engine(sharedTestModel(), QStringLiteral("Tiny"), *m_runtime);
        const Reply reply = read(engine, request(0));
        QCOMPARE(reply.failure, StreamFailure(EngineError::truncated()));
        QCOMPARE(reply.pieces, QStringList());
    }

    void longTextIsTooLongForTheModel()
    {
        LlamaEngine engine(sharedTestModel(), QStringLiteral("Tiny Model"), *m_runtime);
        // Nine words repeated 250 times are 2250 words, well over the 1530 that the message names.
        const QString selection = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(250);
        const Reply reply = read(engine, request(1024, 0.1, selection));
        QCOMPARE(reply.failure, StreamFailure(EngineError::textTooLong(1530, QStringLiteral("Tiny Model"))));
        QCOMPARE(userMessage(*reply.failure),
            QStringLiteral("That’s a lot of text for Tiny Model. Select fewer than 1530 words, or use a provider."));
        // The length is checked before any text is sent, so the user does not get part of a reply.
        QCOMPARE(reply.pieces, QStringList());
    }

    void damagedFileFailsToLoad()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("damaged.gguf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file begins with the right four letters and continues with filler, so it exists and
        // looks like a model until it is loaded.
        file.write(QByteArray("GGUF").append(QByteArray(4096, '\x7f')));
        file.close();
        LlamaEngine engine(path, QStringLiteral("Damaged"), *m_runtime);
        const Reply reply = read(engine, request(16));
        QCOMPARE(reply.failure, StreamFailure(EngineError::modelLoadFailed(QStringLiteral("Damaged"))));

        // A path without a file is a different failure from a file that does not load, and the
        // user is told that the model is not downloaded.
        LlamaEngine missing(folder.filePath(QStringLiteral("missing.gguf")), QStringLiteral("Missing"), *m_runtime);
        QCOMPARE(read(missing, request(16)).failure,
            StreamFailure(EngineError::modelNotDownloaded(QStringLiteral("Missing"))));
    }

    // The model is shared by path, not by engine or by name: the second engine adds no signal to
    // the two of the first load.
    void twoEnginesOnOnePathShareOneLoad()
    {
        QSignalSpy changes(m_runtime.get(), &LlamaRuntime::didChange);
        LlamaEngine first(sharedTestModel(), QStringLiteral("Tiny"), *m_runtime);
        LlamaEngine second(sharedTestModel(), QStringLiteral("Tiny again"), *m_runtime);
        QCOMPARE(read(first, request(8)).failure, StreamFailure(EngineError::truncated()));
        QCOMPARE(read(second, request(8)).failure, StreamFailure(EngineError::truncated()));
        QCOMPARE(changes.count(), 2); // nothing dropped, one model loaded
        QCOMPARE(m_runtime->loadedPath(), sharedTestModel());

        // Another path replaces the loaded model, which brings two more signals, four in all.
        LlamaEngine other(sharedTestModel({.endOfSequenceAllowed = true}), QStringLiteral("Other"), *m_runtime);
        read(other, request(8));
        QCOMPARE(changes.count(), 4);
        QCOMPARE(m_runtime->loadedPath(), sharedTestModel({.endOfSequenceAllowed = true}));
    }

    void cancellingEndsAsCancelledAndFreesTheRuntime()
    {
        // The model is unloaded after a fifth of a second without work, which is short enough for
        // the last check to see it happen.
        m_runtime->setKeepLoadedSeconds(0.2);
        LlamaEngine engine(sharedTestModel(), QStringLiteral("Tiny"), *m_runtime);
        CancelToken token;
        auto reply = std::make_shared<Reply>();
        // The limit of 16000 tokens keeps the generation busy long after the second piece, so the
        // cancellation meets a running job.
        readInto(reply, engine, request(16000), token, 2);
        QTRY_VERIFY(reply->finished);
        QCOMPARE(reply->failure, StreamFailure(StreamCancelled()));
        // Exactly two: pieces produced around the time of the cancellation must not be delivered
        // after it.
        QCOMPARE(reply->pieces.size(), 2);
        // The generation stopped, so the next job runs, and the keep-alive was armed again.
        QTRY_COMPARE(m_runtime->loadedPath(), std::nullopt);
    }

    // Nobody cancels here. Destroying the stream has to be enough to end a generation that still
    // has most of its 16000 tokens to go.
    void droppingTheStreamStopsTheGeneration()
    {
        LlamaEngine engine(sharedTestModel(), QStringLiteral("Tiny"), *m_runtime);
        auto reply = std::make_shared<Reply>();
        readOnePieceAndDrop(reply, engine, request(16000));
        QTRY_VERIFY(reply->finished);
        QCOMPARE(reply->pieces.size(), 1);
        // The unload waits behind the generation on the runtime's queue.
        m_runtime->unloadNow();
        // If the dropped generation ran on, the unload would stay queued behind it and the path
        // would still be set.
        QTRY_COMPARE(m_runtime->loadedPath(), std::nullopt);
    }

    void alreadyCancelledTokenStartsNothing()
    {
        QSignalSpy changes(m_runtime.get(), &LlamaRuntime::didChange);
        LlamaEngine engine(sharedTestModel(), QStringLiteral("Tiny"), *m_runtime);
        CancelToken token;
        // The token is cancelled before the stream exists, so the request must end without
        // reaching the runtime.
        token.cancel();
        auto reply = std::make_shared<Reply>();
        readInto(reply, engine, request(16), token);
        QTRY_VERIFY(reply->finished);
        QCOMPARE(reply->failure, StreamFailure(StreamCancelled()));
        // A load started by mistake could signal a little later, so the loop runs for 50
        // milliseconds before the signals are counted.
        QTest::qWait(50);
        QCOMPARE(changes.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLlamaEngine)
#include "test_llama_engine.moc"
