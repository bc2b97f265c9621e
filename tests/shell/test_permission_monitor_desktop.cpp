/*
 * Runs PermissionMonitor against the session's real accessibility bus and faked settings. The
 * tests flip the bus switch, directly or through requestAccess(), and let the event loop turn
 * inside the QTRY_ macros until isTrusted() follows. The switch is shared with the desktop
 * session, so each test sets its own starting state first.
 */
#include "platform/TextTargetApp.h"
#include "platform/fake/FakeAccessibilitySettings.h"
#include "platform/linux/AtspiAccessibility.h"
#include "shell/PermissionMonitor.h"

#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace std::chrono_literals;

class PermissionMonitorDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test, failed ones too, so a test that stops while the bus is
    // off does not leave it off.
    void cleanup() { setAccessibilityBusEnabled(true); }

    void followsTheBusSwitchThroughItsAnnouncement()
    {
        QVERIFY(setAccessibilityBusEnabled(true));
        AtspiAccessibility accessibility;
        FakeAccessibilitySettings settings;
        // No poll within the test's time: only the bus's announcement can bring the change.
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 300ms, .pollInterval = 1h});
        // The bus's first answer comes without anyone waiting for it.
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isTrusted(), 3000);
        // Attached after the first answer, so that change is not counted: switching off makes 1,
        // switching on makes 2.
        QSignalSpy changes(&monitor, &PermissionMonitor::trustedChanged);

        QVERIFY(setAccessibilityBusEnabled(false));
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isTrusted(), 3000);
        // Longer than the 300 ms announcement delay, so a repeated signal would show in the count.
        QTest::qWait(500);
        QCOMPARE(changes.count(), 1);

        QVERIFY(setAccessibilityBusEnabled(true));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isTrusted(), 3000);
        QCOMPARE(changes.count(), 2);
    }

    void requestingAccessSwitchesTheRealBusOn()
    {
        QVERIFY(setAccessibilityBusEnabled(false));
        AtspiAccessibility accessibility;
        FakeAccessibilitySettings settings;
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 300ms, .pollInterval = 1h});
        QVERIFY(!monitor.isTrusted());

        monitor.requestAccess();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isTrusted(), 3000);
        QVERIFY(monitor.switchedOnHere());
        QVERIFY(accessibility.isEnabled());
    }
};

QTEST_MAIN(PermissionMonitorDesktopTest)
#include "test_permission_monitor_desktop.moc"
