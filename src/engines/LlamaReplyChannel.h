#pragma once

#include "engines/LlamaCancelFlag.h"
#include "model/TextEngine.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace scrivlet {

// The producer end of one local reply. The runtime's worker hands pieces and the one end to it;
// they cross to the main thread (through `context`, which outlives the worker's jobs), where the
// consumer takes them one by one, in order. At most one crossing is under way at a time: when the
// main thread lags, the pieces made meanwhile cross together. The consumer's end of the stream
// sets the cancel flag the worker checks between decoding steps.
class LlamaReplyChannel : public std::enable_shared_from_this<LlamaReplyChannel>
{
public:
    // How a reply ended: normally (no failure) or with a failure.
    struct End
    {
        std::optional<StreamFailure> failure;
    };
    using Item = std::variant<QString, End>;

    static std::shared_ptr<LlamaReplyChannel> create(QObject* context);

    // Worker side.
    void yield(QString piece);
    void finish(std::optional<StreamFailure> failure = std::nullopt);
    const LlamaCancelFlag& cancelFlag() const { return m_cancel; }

    // Main-thread side.
    std::optional<Item> take();
    // Called on the main thread when items have arrived; cleared with an empty function.
    void setOnDelivery(std::function<void()> onDelivery);
    void cancel() { m_cancel.cancel(); }

private:
    explicit LlamaReplyChannel(QObject* context);
    void deliver(Item item);

    QObject* m_context;
    LlamaCancelFlag m_cancel;
    std::mutex m_lock;
    // Under m_lock: made by the worker, not yet crossed.
    std::deque<Item> m_crossing;
    bool m_crossingPosted = false;
    // Main thread only.
    std::deque<Item> m_items;
    std::function<void()> m_onDelivery;
};

} // namespace scrivlet
