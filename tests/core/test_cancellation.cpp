#include "core/CancelToken.h"
#include "core/Pause.h"

#include <QTest>

using namespace std::chrono_literals;
using scrivlet::CancelToken;
using scrivlet::PauseOutcome;

namespace {

// A coroutine lambda's captures die with its closure at the end of the statement, so the awaiting
// side is a plain function whose parameters live in the coroutine frame.
QCoro::Task<> pauseInto(std::optional<PauseOutcome>& outcome, std::chrono::milliseconds duration, CancelToken token)
{
    outcome = co_await scrivlet::pause(duration, token);
}

} // namespace

class TestCancellation : public QObject
{
    Q_OBJECT

private slots:
    void pauseElapses()
    {
        std::optional<PauseOutcome> outcome;
        pauseInto(outcome, 20ms, CancelToken());
        QTRY_COMPARE(outcome, std::optional(PauseOutcome::Elapsed));
    }

    void cancelEndsAPauseEarly()
    {
        CancelToken token;
        std::optional<PauseOutcome> outcome;
        pauseInto(outcome, 1h, token);
        QTest::qWait(10);
        QCOMPARE(outcome, std::nullopt);
        token.cancel();
        QTRY_COMPARE(outcome, std::optional(PauseOutcome::Cancelled));
    }

    void alreadyCancelledTokenDoesNotWait()
    {
        CancelToken token;
        token.cancel();
        std::optional<PauseOutcome> outcome;
        pauseInto(outcome, 1h, token);
        QCOMPARE(outcome, std::optional(PauseOutcome::Cancelled));
    }

    void copiesAndChildrenShareCancellation()
    {
        CancelToken parent;
        const CancelToken copy = parent;
        const CancelToken child = parent.child();
        const CancelToken independentChild = parent.child();
        int handlerCalls = 0;
        QObject context;
        child.onCancel(&context, [&] { ++handlerCalls; });

        independentChild.cancel();
        QVERIFY(!parent.isCancelled());

        copy.cancel();
        copy.cancel();
        QVERIFY(parent.isCancelled());
        QVERIFY(child.isCancelled());
        QCOMPARE(handlerCalls, 1);

        // A handler added after the fact runs at once.
        child.onCancel(&context, [&] { ++handlerCalls; });
        QCOMPARE(handlerCalls, 2);
    }
};

QTEST_GUILESS_MAIN(TestCancellation)
#include "test_cancellation.moc"
