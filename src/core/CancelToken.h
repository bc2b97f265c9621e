#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace scrivlet {

// The explicit cancel signal every asynchronous flow takes. Copies share one state: cancelling
// any copy cancels them all, once. A default-made token is live and can be cancelled.
class CancelToken
{
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;

    // Calls `handler` on `context`'s thread when the token is cancelled, or at once (synchronously)
    // when it already is. The connection ends with `context`.
    QMetaObject::Connection onCancel(const QObject* context, std::function<void()> handler) const;

    // A token that is cancelled when this one is, and can also be cancelled on its own.
    CancelToken child() const;

    bool operator==(const CancelToken& other) const { return m_state == other.m_state; }

private:
    class State;
    std::shared_ptr<State> m_state;
};

} // namespace scrivlet
