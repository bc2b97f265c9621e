#include "core/Pause.h"

#include <QCoroSignal>
#include <QTimer>

namespace scrivlet {
namespace {

// One object whose single signal says how the wait ended, so the coroutine awaits one signal.
class PauseWaiter : public QObject
{
    Q_OBJECT

signals:
    void finished(scrivlet::PauseOutcome outcome);
};

} // namespace

QCoro::Task<PauseOutcome> pause(std::chrono::milliseconds duration, CancelToken token)
{
    if (token.isCancelled())
        co_return PauseOutcome::Cancelled;
    PauseWaiter waiter;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &waiter, [&waiter] { emit waiter.finished(PauseOutcome::Elapsed); });
    token.onCancel(&waiter, [&waiter] { emit waiter.finished(PauseOutcome::Cancelled); });
    timer.start(duration);
    co_return co_await qCoro(&waiter, &PauseWaiter::finished);
}

} // namespace scrivlet

#include "Pause.moc"
