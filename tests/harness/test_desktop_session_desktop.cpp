// Proves the private desktop the `desktop` tests run in: a real X server that shows our windows,
// an accessibility bus on which a Qt app is found, and a session bus that starts none of the
// services installed on the machine, nor one planted in a system folder ahead of them
// (tests/harness/targets.cmake).
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QtConcurrent>

#include <atspi/atspi.h>

namespace {

// Names of the applications registered on the accessibility bus. Runs off the main thread: the
// calls are synchronous and our own app answers them on the main thread's event loop.
QStringList accessibleApplicationNames()
{
    atspi_init();
    QStringList names;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, nullptr);
        if (!application)
            continue;
        gchar* name = atspi_accessible_get_name(application, nullptr);
        names.append(QString::fromUtf8(name ? name : ""));
        g_free(name);
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return names;
}

} // namespace

class TestDesktopSession : public QObject
{
    Q_OBJECT

private slots:
    void windowAppearsOnTheXServer()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QLineEdit window;
        window.setWindowTitle(QStringLiteral("scrivlet-harness-window"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        QVERIFY(tree.waitForFinished());
        QVERIFY(tree.readAllStandardOutput().contains("scrivlet-harness-window"));
    }

    void accessibilityBusFindsThisApplication()
    {
        QLineEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QFuture<QStringList> names = QtConcurrent::run(accessibleApplicationNames);
        QTRY_VERIFY_WITH_TIMEOUT(names.isFinished(), 10000);
        QVERIFY2(names.result().contains(QStringLiteral("harness-test")), qPrintable(names.result().join(", ")));
    }

    // The bus itself is all the session bus can start: the tests start the services they use.
    void sessionBusListsNothingToStart()
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        QVERIFY(bus);
        const QDBusReply<QStringList> names = bus->activatableServiceNames();
        QVERIFY2(names.isValid(), qPrintable(names.error().message()));
        QCOMPARE(names.value(), QStringList {QStringLiteral("org.freedesktop.DBus")});
    }

    void installedServicesDoNotStart_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"org.scrivlet.Planted", "org.freedesktop.portal.Desktop", "ca.desrt.dconf",
                 "org.kde.kglobalaccel", "org.freedesktop.FileManager1", "org.freedesktop.ScreenSaver"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void installedServicesDoNotStart()
    {
        QFETCH(QString, name);
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const QDBusReply<void> started = bus->startService(name);
        QVERIFY(!started.isValid());
        QCOMPARE(started.error().name(), QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"));
        QVERIFY(!bus->isServiceRegistered(name).value());
    }
};

int main(int argc, char* argv[])
{
    // Qt only joins the accessibility bus on its own when a screen reader asks for it.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("harness-test"));
    TestDesktopSession test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_session_desktop.moc"
