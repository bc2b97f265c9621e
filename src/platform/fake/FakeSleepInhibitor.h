#pragma once

#include "platform/SleepInhibitor.h"

#include <QSet>
#include <QStringList>

namespace scrivlet {

// Counts what is held: `held` has the cookies begun and not yet ended.
class FakeSleepInhibitor final : public SleepInhibitor
{
public:
    Cookie begin(const QString& reason) override
    {
        reasons.append(reason);
        held.insert(m_next);
        return m_next++;
    }
    void end(Cookie cookie) override { held.remove(cookie); }

    QStringList reasons;
    QSet<Cookie> held;

private:
    Cookie m_next = 1;
};

} // namespace scrivlet
