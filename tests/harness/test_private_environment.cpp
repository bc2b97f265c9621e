// The world a test runs in, offscreen and on the private desktop alike. tests/harness/targets.cmake
// starts this program both ways from the environment of a full desktop (a system folder with an
// application's entry, link handlers, an autostart entry and an icon theme, and a desktop
// session's variables): none of it, nor the machine's installed entries or the user's home,
// reaches the test, while the system data a desktop needs still does.
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

bool isOffscreen()
{
    return qgetenv("QT_QPA_PLATFORM") == "offscreen";
}

bool isInside(const QString& path, const QString& folder)
{
    const QString canonical = QFileInfo(path).absoluteFilePath();
    return canonical == folder || canonical.startsWith(folder + u'/');
}

// Where PATH exists in the system folders of TYPE, leaving out the test's own home.
QStringList foundOutsideHome(QStandardPaths::StandardLocation type, const QString& path)
{
    QStringList found;
    for (const QString& folder : QStandardPaths::standardLocations(type)) {
        const QString candidate = folder + u'/' + path;
        if (!isInside(candidate, QDir::homePath()) && QFileInfo::exists(candidate))
            found.append(candidate);
    }
    return found;
}

} // namespace

class TestPrivateEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void homeIsTheTestsOwn()
    {
        const passwd* user = getpwuid(getuid());
        QVERIFY(user);
        const QString home = QDir::homePath();
        QVERIFY2(QFileInfo(home) != QFileInfo(QString::fromLocal8Bit(user->pw_dir)), qPrintable(home));
        for (const auto type : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                 QStandardPaths::GenericCacheLocation}) {
            const QString writable = QStandardPaths::writableLocation(type);
            QVERIFY2(isInside(writable, home), qPrintable(writable));
        }
        QVERIFY(isInside(qEnvironmentVariable("XDG_STATE_HOME"), home));
    }

    void desktopSessionVariablesStayOutside_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                 "QT_QPA_PLATFORMTHEME", "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS", "DISPLAY",
                 "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                 "DESKTOP_STARTUP_ID", "BROWSER", "SCV_API_URL", "HF_ENDPOINT"})
            QTest::newRow(name) << QByteArray(name);
    }

    void desktopSessionVariablesStayOutside()
    {
        QFETCH(QByteArray, name);
        QVERIFY2(!qgetenv(name).contains("planted"), qgetenv(name).constData());
    }

    // Folders and files the installed applications add, which the test must not see (the test's
    // own home may have them).
    void installedEntriesAreOutOfSight_data()
    {
        QTest::addColumn<QStandardPaths::StandardLocation>("type");
        QTest::addColumn<QString>("path");
        QTest::newRow("desktop entries") << QStandardPaths::GenericDataLocation << "applications";
        QTest::newRow("D-Bus services") << QStandardPaths::GenericDataLocation << "dbus-1";
        QTest::newRow("portals") << QStandardPaths::GenericDataLocation << "xdg-desktop-portal";
        QTest::newRow("an icon theme") << QStandardPaths::GenericDataLocation << "icons/Planted";
        QTest::newRow("applications' icons") << QStandardPaths::GenericDataLocation << "icons/hicolor/48x48";
        QTest::newRow("default applications") << QStandardPaths::GenericConfigLocation << "mimeapps.list";
        QTest::newRow("autostart entries") << QStandardPaths::GenericConfigLocation << "autostart";
    }

    void installedEntriesAreOutOfSight()
    {
        QFETCH(QStandardPaths::StandardLocation, type);
        QFETCH(QString, path);
        const QStringList found = foundOutsideHome(type, path);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u' ')));
    }

    // What the desktop's own opener answers: no handler of the machine's.
    void noInstalledHandlerAnswers_data()
    {
        QTest::addColumn<QString>("type");
        for (const char* type : {"x-scheme-handler/planted", "x-scheme-handler/https", "text/plain", "inode/directory"})
            QTest::newRow(type) << QString::fromLatin1(type);
    }

    void noInstalledHandlerAnswers()
    {
        QFETCH(QString, type);
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
        QVERIFY(query.waitForFinished(10'000));
        QCOMPARE(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), QString());
    }

    // What a desktop needs of the system's data is still there: MIME types, GSettings schemas for
    // the GTK programs and the accessibility bus, the icon themes we draw with, openbox's setup.
    void theSystemDataADesktopNeedsIsThere_data()
    {
        QTest::addColumn<QStandardPaths::StandardLocation>("type");
        QTest::addColumn<QString>("path");
        QTest::newRow("MIME types") << QStandardPaths::GenericDataLocation << "mime/mime.cache";
        QTest::newRow("GSettings schemas")
            << QStandardPaths::GenericDataLocation << "glib-2.0/schemas/gschemas.compiled";
        QTest::newRow("Adwaita icons") << QStandardPaths::GenericDataLocation << "icons/Adwaita/index.theme";
        QTest::newRow("hicolor icons") << QStandardPaths::GenericDataLocation << "icons/hicolor/index.theme";
        QTest::newRow("openbox") << QStandardPaths::GenericConfigLocation << "openbox/rc.xml";
    }

    void theSystemDataADesktopNeedsIsThere()
    {
        QFETCH(QStandardPaths::StandardLocation, type);
        QFETCH(QString, path);
        QVERIFY2(!QStandardPaths::locate(type, path).isEmpty(), qPrintable(path));
    }

    // Offscreen there is no display and no session bus; on the desktop both are its own. Neither
    // reaches the machine's system bus.
    void busesAndDisplayAreTheSessionsOwn()
    {
        QVERIFY(!QDBusConnection::systemBus().isConnected());
        if (isOffscreen()) {
            QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
            QVERIFY(!QDBusConnection::sessionBus().isConnected());
            return;
        }
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(address.contains(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/'), qPrintable(address));
    }
};

QTEST_GUILESS_MAIN(TestPrivateEnvironment)
#include "test_private_environment.moc"
