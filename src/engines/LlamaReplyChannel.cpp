/*
 * Carries a reply from the worker to the main thread through two deques. deliver() appends to the
 * first under the lock, and one queued call on the context moves everything gathered there to the
 * second, which take() empties without a lock. Text and the end travel the same way, so the end
 * cannot overtake a piece.
 */
#include "engines/LlamaReplyChannel.h"

namespace scrivlet {

std::shared_ptr<LlamaReplyChannel> LlamaReplyChannel::create(QObject* context)
{
    return std::shared_ptr<LlamaReplyChannel>(new LlamaReplyChannel(context));
}

LlamaReplyChannel::LlamaReplyChannel(QObject* context)
    : m_context(context)
{ }

void LlamaReplyChannel::yield(QString piece)
{
    deliver(std::move(piece));
}

void LlamaReplyChannel::finish(std::optional<StreamFailure> failure)
{
    deliver(End {std::move(failure)});
}

void LlamaReplyChannel::deliver(Item item)
{
    {
        std::lock_guard locker(m_lock);
        m_crossing.push_back(std::move(item));
        // The call already posted will pick this item up as well.
        if (m_crossingPosted)
            return;
        m_crossingPosted = true;
    }
    // The posted call keeps the channel alive until it has run on the main thread.
    QMetaObject::invokeMethod(
        m_context,
        [channel = shared_from_this()] {
            {
                std::lock_guard locker(channel->m_lock);
                std::move(channel->m_crossing.begin(), channel->m_crossing.end(), std::back_inserter(channel->m_items));
                channel->m_crossing.clear();
                channel->m_crossingPosted = false;
            }
            // Called with the lock released, so a worker that yields meanwhile is not held up by
            // the consumer.
            if (channel->m_onDelivery)
                channel->m_onDelivery();
        },
        Qt::QueuedConnection);
}

std::optional<LlamaReplyChannel::Item> LlamaReplyChannel::take()
{
    std::optional<Item> taken;
    if (!m_items.empty()) {
        taken.emplace(std::move(m_items.front()));
        m_items.pop_front();
    }
    return taken;
}

void LlamaReplyChannel::setOnDelivery(std::function<void()> onDelivery)
{
    m_onDelivery = std::move(onDelivery);
}

} // namespace scrivlet
