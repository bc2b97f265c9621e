#include "platform/fake/FakeAccessibilitySettings.h"
#include "platform/linux/AtspiAccessibility.h"
#include "shell/PermissionMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

// Switches the session's accessibility bus the way a desktop's settings would: a property write
// on org.a11y.Status, from outside the monitor.
bool setBusEnabled(bool enabled)
{
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(enabled));
    return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

} // namespace

class PermissionMonitorDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setBusEnabled(true); }

    void followsTheBusSwitchThroughItsAnnouncement()
    {
        QVERIFY(setBusEnabled(true));
        AtspiAccessibility accessibility;
        FakeAccessibilitySettings settings;
        // No poll within the test's time: only the bus's announcement can bring the change.
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 300ms, .pollInterval = 1h});
        // The bus's first answer comes without anyone waiting for it.
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isTrusted(), 3000);
        QSignalSpy changes(&monitor, &PermissionMonitor::trustedChanged);

        QVERIFY(setBusEnabled(false));
        QTRY_VERIFY_WITH_TIMEOUT(!monitor.isTrusted(), 3000);
        QTest::qWait(500);
        QCOMPARE(changes.count(), 1);

        QVERIFY(setBusEnabled(true));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.isTrusted(), 3000);
        QCOMPARE(changes.count(), 2);
    }

    void requestingAccessSwitchesTheRealBusOn()
    {
        QVERIFY(setBusEnabled(false));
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
