/*
 * Carries a one-way cancel signal through a shared QObject state: a flag for those who ask and a
 * Qt signal for those who wait. A child has a state of its own, linked from parent to child only.
 */
#include "core/CancelToken.h"

namespace scrivlet {

class CancelToken::State : public QObject
{
    Q_OBJECT

public:
    bool cancelled = false;

signals:
    void didCancel();
};

CancelToken::CancelToken()
    : m_state(std::make_shared<State>())
{ }

void CancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    // The flag is set before the signal, so a handler that asks sees the token cancelled, and one
    // that cancels again returns early instead of recursing.
    m_state->cancelled = true;
    emit m_state->didCancel();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

QMetaObject::Connection CancelToken::onCancel(const QObject* context, std::function<void()> handler) const
{
    if (m_state->cancelled) {
        handler();
        // The handler has already run, so there is no connection to hand back.
        return {};
    }
    return QObject::connect(m_state.get(), &State::didCancel, context, std::move(handler), Qt::SingleShotConnection);
}

CancelToken CancelToken::child() const
{
    CancelToken child;
    if (m_state->cancelled) {
        child.cancel();
        return child;
    }
    // The child's state lives as long as any copy of the child; the link ends with it.
    QObject::connect(m_state.get(), &State::didCancel, child.m_state.get(), [state = child.m_state.get()] {
        if (!state->cancelled) {
            state->cancelled = true;
            emit state->didCancel();
        }
    });
    return child;
}

} // namespace scrivlet

#include "CancelToken.moc"
