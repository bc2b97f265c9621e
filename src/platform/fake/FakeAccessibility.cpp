/*
 * Keeps the bus state in one flag that setEnabled() changes and announces; answers read it when
 * they run, not when they were asked.
 */
#include "platform/fake/FakeAccessibility.h"

#include <QTimer>

namespace scrivlet {

void FakeAccessibility::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

void FakeAccessibility::askEnabled(QObject* context, std::function<void(bool)> answer)
{
    ++enabledAsks;
    if (holdAnswers) {
        m_heldAsks.append({QPointer<QObject>(context), std::move(answer)});
        return;
    }
    QTimer::singleShot(0, context, [this, answer = std::move(answer)] { answer(m_enabled); });
}

void FakeAccessibility::enable(QObject* context, std::function<void(bool)> done)
{
    ++enableRequests;
    if (!refusesEnable)
        setEnabled(true);
    QTimer::singleShot(0, context, [this, done = std::move(done)] { done(m_enabled); });
}

void FakeAccessibility::answerHeldAsks()
{
    // Emptied before any answer runs, so an ask made from inside one is held for the next call and
    // leaves this loop undisturbed.
    const auto held = std::exchange(m_heldAsks, {});
    for (const auto& [context, answer] : held)
        if (context)
            answer(m_enabled);
}

} // namespace scrivlet
