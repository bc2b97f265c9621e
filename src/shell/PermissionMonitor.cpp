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
    const bool trusted = m_accessibility.isEnabled();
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

void PermissionMonitor::requestAccess()
{
    if (m_accessibility.isEnabled()) {
        refresh();
        return;
    }
    m_accessibility.enable();
    const bool trusted = m_accessibility.isEnabled();
    setTrusted(trusted);
    if (trusted) {
        m_switchedOnHere = true;
        emit switchedOn();
    }
}

void PermissionMonitor::openAccessibilitySettings()
{
    // Without a settings program we know there is nothing sensible to open; the caller's alert
    // already says what to do.
    m_settings.open();
}

} // namespace scrivlet
