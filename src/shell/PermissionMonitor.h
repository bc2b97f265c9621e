#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace scrivlet {

class Accessibility;
class AccessibilitySettings;

// How soon the permission monitor reads the answer again.
struct PermissionMonitorTiming
{
    // Between the bus's change announcement and the read that follows it (the bus announces
    // before every listener has caught up).
    std::chrono::milliseconds announcementDelay {300};
    // The poll that catches changes nobody announced.
    std::chrono::milliseconds pollInterval {1500};
};

// Whether Scrivlet can read and write other applications' text now: on Linux, whether the
// desktop's accessibility bus is switched on. A change is seen within one poll interval however it
// happens, and a short moment after the bus announces it. Main thread only.
class PermissionMonitor : public QObject
{
    Q_OBJECT

public:
    using Timing = PermissionMonitorTiming;

    // Reads the answer now and starts watching; `settings` none: the desktop's own.
    explicit PermissionMonitor(Accessibility& accessibility, AccessibilitySettings* settings = nullptr,
        Timing timing = Timing(), QObject* parent = nullptr);

    bool isTrusted() const { return m_trusted; }

    // Asks for the answer again without waiting for it; a change is stored, announced through
    // trustedChanged and passed to the change callback when the answer comes. While one ask is
    // out, another is not started: a refresh asked for meanwhile asks once after the answer.
    void refresh();
    // Whether an ask is out.
    bool isAsking() const { return m_asking; }

    // Switches the accessibility bus on unless it already is (then it only refreshes), without
    // waiting: `answered`, when given, gets whether the bus is on once that is known (a request
    // made while a switch is under way waits for that switch). Programs that were started while
    // the bus was off stay unreadable until they are restarted: after a switch made here
    // `switchedOnHere()` is true and `switchedOn()` is emitted, so the caller can tell the user.
    void requestAccess(std::function<void(bool trusted)> answered = {});
    // Whether the accessibility bus can be reached at all (see Accessibility::isAvailable).
    bool isBusAvailable() const;

    // Opens the desktop's accessibility settings when the running desktop has a settings program
    // we know; does nothing otherwise.
    void openAccessibilitySettings();
    // What "Allow" does: switches the accessibility bus on, and only where it did not come on opens
    // the desktop's accessibility settings, for the user to switch it on there.
    void turnOnAccessibility();

    // Whether this program switched the bus on during this run (programs started before then must
    // be restarted to be readable).
    bool switchedOnHere() const { return m_switchedOnHere; }

    // Called by refresh() with the new answer after a change.
    void setOnChange(std::function<void(bool)> onChange) { m_onChange = std::move(onChange); }

signals:
    void trustedChanged(bool trusted);
    // requestAccess() has just switched the accessibility bus on.
    void switchedOn();

private:
    void setTrusted(bool trusted);
    void answered(bool trusted);
    void refreshAfterAnnouncement();

    Accessibility& m_accessibility;
    AccessibilitySettings& m_settings;
    Timing m_timing;
    QTimer m_poll;
    bool m_trusted = false;
    bool m_switchedOnHere = false;
    bool m_asking = false;
    bool m_switching = false;
    // Who asked for the switch under way.
    QList<std::function<void(bool)>> m_switchAnswers;
    bool m_askAgain = false;
    std::function<void(bool)> m_onChange;
};

} // namespace scrivlet
