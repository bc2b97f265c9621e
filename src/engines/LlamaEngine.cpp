#include "engines/LlamaEngine.h"

#include "engines/LlamaReplyChannel.h"
#include "engines/LlamaRuntime.h"

#include <QCoroSignal>

namespace scrivlet {
namespace {

// Wakes the stream's coroutine when the channel has something or the token is cancelled.
class ReplyWaiter : public QObject
{
    Q_OBJECT

signals:
    void woken();
};

// The stream's end, whatever ends it (the last item read, the token, the consumer dropping the
// generator), sets the generation's cancel flag; the worker stops before its next decoding step.
struct CancelOnEnd
{
    std::shared_ptr<LlamaReplyChannel> channel;
    ~CancelOnEnd()
    {
        channel->setOnDelivery({});
        channel->cancel();
    }
};

// A free function whose parameters are copied into the frame when the stream is made: the stream
// may outlive the engine value that made it.
TextStream streamReply(LlamaRuntime* runtime, QString path, QString name, GenerationRequest request, CancelToken token)
{
    if (token.isCancelled()) {
        co_yield StreamItem(StreamFailure(StreamCancelled()));
        co_return;
    }
    ReplyWaiter waiter;
    // The awaited signal is delivered queued; it is emitted once per wait, so that no stale
    // delivery reaches an awaiter that is gone.
    bool waiting = false;
    auto wake = [&waiter, &waiting] {
        if (waiting) {
            waiting = false;
            emit waiter.woken();
        }
    };
    const CancelOnEnd guard {LlamaReplyChannel::create(runtime)};
    guard.channel->setOnDelivery(wake);
    token.onCancel(&waiter, wake);
    runtime->generate(std::move(request), std::move(path), std::move(name), guard.channel);
    for (;;) {
        if (token.isCancelled()) {
            co_yield StreamItem(StreamFailure(StreamCancelled()));
            co_return;
        }
        std::optional<LlamaReplyChannel::Item> item = guard.channel->take();
        if (!item) {
            waiting = true;
            co_await qCoro(&waiter, &ReplyWaiter::woken);
            continue;
        }
        if (auto* piece = std::get_if<QString>(&*item)) {
            co_yield StreamItem(std::move(*piece));
            continue;
        }
        if (auto failure = std::get<LlamaReplyChannel::End>(*item).failure)
            co_yield StreamItem(std::move(*failure));
        co_return;
    }
}

} // namespace

LlamaEngine::LlamaEngine(QString path, QString name)
    : LlamaEngine(std::move(path), std::move(name), LlamaRuntime::shared())
{ }

LlamaEngine::LlamaEngine(QString path, QString name, LlamaRuntime& runtime)
    : m_path(std::move(path))
    , m_name(std::move(name))
    , m_runtime(&runtime)
{ }

TextStream LlamaEngine::stream(GenerationRequest request, CancelToken token)
{
    return streamReply(m_runtime, m_path, m_name, std::move(request), std::move(token));
}

} // namespace scrivlet

#include "LlamaEngine.moc"
