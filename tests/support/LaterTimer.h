#pragma once

#include <QSignalSpy>
#include <QTimer>

#include <chrono>

namespace scrivlet::testing {

// Waits until every timer of this thread that falls due within `interval` from now has fired: a
// single-shot timer for `interval`, started now, comes after them, since Qt hands out due timers
// in the order they fall due, however slow the machine. A test uses it to show that what those
// timers would have done did not happen, rather than hoping that a sleep was long enough.
inline bool waitPastTimersDueWithin(std::chrono::milliseconds interval)
{
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(interval);
    return fired.wait(int(interval.count()) + 60'000);
}

} // namespace scrivlet::testing
