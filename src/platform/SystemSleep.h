#pragma once

#include <QObject>

namespace scrivlet {

// Tells when the computer wakes from suspend. Timers count on the monotonic clock, which stands
// still while the computer sleeps, so whatever waits for a wall-clock moment looks again then.
class SystemSleep : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The desktop's (logind's PrepareForSleep on the system bus), made on first use; without
    // logind it never signals.
    static SystemSleep& system();

signals:
    // The computer has just woken up.
    void resumed();
};

} // namespace scrivlet
