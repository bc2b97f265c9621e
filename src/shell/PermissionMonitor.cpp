#include "shell/PermissionMonitor.h"

#include "platform/Accessibility.h"
#include "platform/AccessibilitySettings.h"

namespace scrivlet {

PermissionMonitor::PermissionMonitor(
    Accessibility& accessibility, AccessibilitySettings* settings, Timing timing, QObject* parent)
    : QObject(parent)
    , m_accessibility(accessibility)
    , m_settings(settings ? *settings : AccessibilitySettings::system())
    , m_timing(timing)
    , m_trusted(accessibility.isEnabled())
{
    connect(&m_poll, &QTimer::timeout, this, &PermissionMonitor::refresh);
    m_poll.start(m_timing.pollInterval);
    connect(&m_accessibility, &Accessibility::enabledChanged, this, &PermissionMonitor::refreshAfterAnnouncement);
}

void PermissionMonitor::refreshAfterAnnouncement()
{
    // Every announcement gets its own read; the poll catches whatever is missed.
    QTimer::singleShot(m_timing.announcementDelay, this, &PermissionMonitor::refresh);
}

void PermissionMonitor::refresh()
{
    // The bus can take up to a second to answer; the poll must never hold the event loop.
    // A read asked for meanwhile follows the answer, since the change it is about may have come
    // after the question went out.
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    m_accessibility.askEnabled(this, [this](bool trusted) { answered(trusted); });
}

void PermissionMonitor::answered(bool trusted)
{
    m_asking = false;
    if (std::exchange(m_askAgain, false))
        QTimer::singleShot(0, this, &PermissionMonitor::refresh);
    if (trusted == m_trusted)
        return;
    setTrusted(trusted);
    if (m_onChange)
        m_onChange(trusted);
}

void PermissionMonitor::setTrusted(bool trusted)
{
    if (trusted == m_trusted)
        return;
    m_trusted = trusted;
    emit trustedChanged(trusted);
}

void PermissionMonitor::requestAccess(std::function<void(bool trusted)> answered)
{
    if (m_accessibility.isEnabled()) {
        refresh();
        if (answered)
            answered(true);
        return;
    }
    // One switch at a time; the bus answers when it is done, never holding the event loop.
    if (answered)
        m_switchAnswers.append(std::move(answered));
    if (m_switching)
        return;
    m_switching = true;
    m_accessibility.enable(this, [this](bool trusted) {
        m_switching = false;
        setTrusted(trusted);
        if (trusted && !m_switchedOnHere) {
            m_switchedOnHere = true;
            emit switchedOn();
        }
        for (const std::function<void(bool)>& waiting : std::exchange(m_switchAnswers, {}))
            waiting(trusted);
    });
}

bool PermissionMonitor::isBusAvailable() const
{
    return m_accessibility.isAvailable();
}

void PermissionMonitor::openAccessibilitySettings()
{
    // Without a settings program we know there is nothing sensible to open; the caller's alert
    // already says what to do.
    m_settings.open();
}

void PermissionMonitor::turnOnAccessibility()
{
    // The monitor keeps the answers it waits for, so the callback never outlives it.
    requestAccess([this](bool trusted) {
        if (!trusted)
            openAccessibilitySettings();
    });
}

} // namespace scrivlet
