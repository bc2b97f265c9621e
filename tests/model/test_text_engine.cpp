/*
 * Checks how a TextEngine's complete() folds a stream into one result: the joined text, or the
 * failure that ended it. A coroutine engine with scripted pieces supplies the stream, and two
 * helper coroutines run it beside the test body. They start at once, suspend at the engine's first
 * pause and report through references, so a test must spin the event loop until its local result
 * or flag is set before it leaves.
 */
#include "core/Pause.h"
#include "model/TextEngine.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace scrivlet;

namespace {

// Yields its pieces a turn of the event loop apart, then the failure if one is set; counts how
// far it got so a test can see that a dropped stream stops.
class ScriptedEngine : public TextEngine
{
public:
    QStringList pieces;
    std::optional<StreamFailure> failure;
    int produced = 0;
    bool frameDestroyed = false;

    TextStream stream(GenerationRequest, CancelToken token) override
    {
        // The destructor runs when the coroutine frame goes, whether the body finished or the
        // caller dropped the stream half-way. It writes through a pointer into the engine, so the
        // engine must outlive its streams.
        struct FrameGuard
        {
            bool* destroyed;
            ~FrameGuard() { *destroyed = true; }
        } guard {&frameDestroyed};
        for (const QString& piece : pieces) {
            if (co_await pause(1ms, token) == PauseOutcome::Cancelled) {
                co_yield StreamItem(StreamFailure(StreamCancelled()));
                co_return;
            }
            ++produced;
            co_yield StreamItem(piece);
        }
        if (failure)
            co_yield StreamItem(*failure);
    }
};

QCoro::Task<> completeInto(
    std::optional<Expected<QString, StreamFailure>>& result, TextEngine& engine, CancelToken token = {})
{
    // The optional is filled only when complete() is done, so has_value() tells the tests that the
    // task is over.
    result = co_await engine.complete(GenerationRequest(), token);
}

QCoro::Task<> readFirstPieceAndDrop(TextEngine& engine, bool& done)
{
    {
        // The inner scope destroys the stream before done is set, so a test that sees done may
        // check frameDestroyed straight away.
        TextStream stream = engine.stream(GenerationRequest(), CancelToken());
        auto piece = co_await stream.begin();
        Q_UNUSED(piece);
    }
    done = true;
}

} // namespace

class TestTextEngine : public QObject
{
    Q_OBJECT

private slots:
    void completeJoinsThePieces()
    {
        ScriptedEngine engine;
        engine.pieces = {"Hel", "lo ", "wörld"};
        std::optional<Expected<QString, StreamFailure>> result;
        completeInto(result, engine);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, (Expected<QString, StreamFailure>(QStringLiteral("Hello wörld"))));
    }

    void completePassesTheFailureAndDropsThePieces()
    {
        ScriptedEngine engine;
        engine.pieces = {"partial"};
        engine.failure = EngineError::truncated();
        std::optional<Expected<QString, StreamFailure>> result;
        completeInto(result, engine);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->hasValue());
        QCOMPARE(result->error(), StreamFailure(EngineError::truncated()));
        QCOMPARE(userMessage(result->error()), EngineError::truncated().message());
    }

    void cancellingEndsTheStreamAsCancelled()
    {
        ScriptedEngine engine;
        engine.pieces = {"a", "b", "c", "d"};
        CancelToken token;
        std::optional<Expected<QString, StreamFailure>> result;
        completeInto(result, engine, token);
        // The task is already waiting in its first pause. The cancel reaches it although the token
        // was passed by value, so copies must share their state.
        token.cancel();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->error(), StreamFailure(StreamCancelled()));
        QCOMPARE(userMessage(result->error()), QString());
    }

    void droppingTheStreamDestroysTheEngineFrame()
    {
        ScriptedEngine engine;
        engine.pieces = {"a", "b", "c"};
        bool done = false;
        readFirstPieceAndDrop(engine, done);
        QTRY_VERIFY(done);
        QVERIFY(engine.frameDestroyed);
        // The engine was suspended at its first co_yield when the stream went, so b and c were not
        // counted.
        QCOMPARE(engine.produced, 1);
    }
};

QTEST_GUILESS_MAIN(TestTextEngine)
#include "test_text_engine.moc"
