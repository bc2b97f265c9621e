// The permission monitor over the real accessibility service, against a private D-Bus whose
// org.a11y.Bus keeps its answers back until the test lets them go: neither the monitor's start
// nor a request to switch the bus on waits for the bus; the answers land when they come.
#include "platform/fake/FakeAccessibilitySettings.h"
#include "platform/linux/AtspiAccessibility.h"
#include "shell/PermissionMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

const QString statusInterface = QStringLiteral("org.a11y.Status");

// org.a11y.Bus's switch, answering only when told to. A virtual object, since Qt would answer the
// property calls of an ordinary exported object itself.
class HeldStatus : public QDBusVirtualObject
{
public:
    // The connection it answers on: one of its own, as the real service's is another process's.
    QDBusConnection connection {QString()};
    bool enabled = false;
    bool holdAnswers = false;

    int heldCount() const { return int(m_held.size()); }
    void answerHeld()
    {
        for (const QDBusMessage& call : std::exchange(m_held, {}))
            answer(call);
    }
    // The switch thrown by someone else, announced as the bus does.
    void switchElsewhere(bool on)
    {
        if (enabled == on)
            return;
        enabled = on;
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        changed << statusInterface << QVariantMap {{QStringLiteral("IsEnabled"), enabled}} << QStringList();
        connection.send(changed);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.interface() != u"org.freedesktop.DBus.Properties"
            || (message.member() != u"Get" && message.member() != u"Set"))
            return false;
        if (holdAnswers)
            m_held.append(message);
        else
            answer(message);
        return true;
    }

private:
    void answer(const QDBusMessage& call)
    {
        if (call.member() == u"Set" && call.arguments().size() == 3)
            switchElsewhere(qvariant_cast<QDBusVariant>(call.arguments().at(2)).variant().toBool());
        connection.send(call.member() == u"Get" ? call.createReply(QVariant::fromValue(QDBusVariant(enabled)))
                                                : call.createReply());
    }

    QList<QDBusMessage> m_held;
};

} // namespace

class PermissionMonitorBusTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_busFolder;
    QProcess m_bus;
    HeldStatus m_status;

private slots:
    void initTestCase()
    {
        // The private desktop's bus configuration: it activates none of the machine's services.
        QVERIFY(m_busFolder.isValid());
        const QString configuration = m_busFolder.filePath(QStringLiteral("session.conf"));
        QVERIFY(QFile::copy(QStringLiteral(SCRIVLET_SOURCE_DIR "/scripts/session-bus.conf"), configuration));
        m_bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted());
        QVERIFY(m_bus.waitForReadyRead(10'000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // The session bus and the accessibility bus are this private one, before anyone uses them.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("AT_SPI_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        m_status.connection
            = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("held-status"));
        QVERIFY(m_status.connection.isConnected());
        QVERIFY(m_status.connection.registerService(QStringLiteral("org.a11y.Bus")));
        QVERIFY(m_status.connection.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &m_status));
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void theStartAndARequestNeverWaitForTheBus()
    {
        m_status.enabled = true;
        m_status.holdAnswers = true;
        AtspiAccessibility accessibility;
        QVERIFY(accessibility.isAvailable());
        FakeAccessibilitySettings settings;
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 50ms, .pollInterval = 1h});
        // The question reached the bus while the monitor already stood: nothing waited for it.
        QTRY_COMPARE(m_status.heldCount(), 1);
        QVERIFY(!monitor.isTrusted());
        m_status.holdAnswers = false;
        m_status.answerHeld();
        QTRY_VERIFY(monitor.isTrusted());

        // Switched off elsewhere, then on from here: the request returns at once; the bus's
        // answers, when they come, switch the monitor and tell that it was switched here.
        m_status.switchElsewhere(false);
        QTRY_VERIFY(!monitor.isTrusted());
        m_status.holdAnswers = true;
        monitor.requestAccess();
        QTRY_COMPARE(m_status.heldCount(), 1);
        QVERIFY(!monitor.isTrusted());
        m_status.holdAnswers = false;
        m_status.answerHeld();
        QTRY_VERIFY(monitor.isTrusted());
        QVERIFY(monitor.switchedOnHere());
    }

    // A busy desktop's bus may not answer a poll in its time: the switch stays as last heard, and
    // the next answer that comes decides. A bus with no switch on it at all is off.
    void aPollTheBusLeavesUnansweredChangesNothing()
    {
        m_status.enabled = true;
        m_status.holdAnswers = false;
        AtspiAccessibility accessibility;
        FakeAccessibilitySettings settings;
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 50ms, .pollInterval = 100ms});
        QTRY_VERIFY(monitor.isTrusted());
        QSignalSpy changes(&monitor, &PermissionMonitor::trustedChanged);

        // A poll asks again only once the question before went unanswered past its time.
        m_status.holdAnswers = true;
        QTRY_COMPARE_WITH_TIMEOUT(m_status.heldCount(), 2, 30'000);
        QVERIFY(monitor.isTrusted());
        QCOMPARE(accessibility.isEnabled(), true);
        QCOMPARE(changes.count(), 0);

        // The bus answers again: off now.
        m_status.enabled = false;
        m_status.holdAnswers = false;
        m_status.answerHeld();
        QTRY_VERIFY(!monitor.isTrusted());

        // Nobody serves the switch: off, at once.
        m_status.enabled = true;
        QTRY_VERIFY(monitor.isTrusted());
        QVERIFY(m_status.connection.unregisterService(QStringLiteral("org.a11y.Bus")));
        QTRY_VERIFY(!monitor.isTrusted());
        QVERIFY(m_status.connection.registerService(QStringLiteral("org.a11y.Bus")));
        QTRY_VERIFY(monitor.isTrusted());
    }
};

QTEST_GUILESS_MAIN(PermissionMonitorBusTest)
#include "test_permission_monitor_bus.moc"
