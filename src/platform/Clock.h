#pragma once

#include <QDateTime>

namespace scrivlet {

// The current moment. Stores that keep dates (history retention, daily counts, memory use) ask a
// clock rather than the system, so that tests can move time on: see fake/FakeClock.h.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The system's clock, in local time.
Clock& systemClock();

} // namespace scrivlet
