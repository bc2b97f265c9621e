// The running applications of a real X server: this test's own Qt windows, a plain X client and a
// GTK application, each found under the desktop-entry id the window manager's clients give.
#include "platform/linux/LinuxApplicationDirectory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace scrivlet;

namespace {

// Passed whole to python3 -c by the last test. The application id differs from the window title,
// so a hit on org.example.GtkNotes cannot come from the title. require_version has to run before
// Gtk is imported, or the binding may load another major version.
const QString gtkApplication = QStringLiteral(R"(
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk

def activate(application):
    window = Gtk.ApplicationWindow(application=application, title="scrivlet-gtk-notes")
    window.show_all()

application = Gtk.Application(application_id="org.example.GtkNotes")
application.connect("activate", activate)
application.run([])
)");

// Asks the directory anew on each call, so a QTRY macro can poll it until a window turns up. The
// first entry with the id wins; nullopt means that none is running.
std::optional<RunningApplication> findRunning(LinuxApplicationDirectory& directory, const QString& id)
{
    for (const RunningApplication& application : directory.runningApplications()) {
        if (application.desktopEntryId == id)
            return application;
    }
    return std::nullopt;
}

QStringList runningIds(LinuxApplicationDirectory& directory)
{
    QStringList ids;
    for (const RunningApplication& application : directory.runningApplications())
        ids.append(application.desktopEntryId);
    return ids;
}

// A child process stopped by its id when the test ends.
struct Client
{
    QProcess process;

    // Also runs when a check fails, since a failed QVERIFY returns from the test function. A
    // client that ignores terminate for 3 seconds is killed, and the last wait lets the process
    // end before QProcess is destroyed.
    ~Client()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }
};

} // namespace

class TestApplicationDirectoryDesktop : public QObject
{
    Q_OBJECT

private:
    QString m_applications;

private slots:
    void initTestCase()
    {
        // The run has to set XDG_DATA_HOME: without it the path is just "/applications".
        m_applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(m_applications));
    }

    void ownWindowIsFoundThroughItsInstalledEntry()
    {
        QFile entry(m_applications + QStringLiteral("/org.scrivlet.TestWindow.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // Ties the entry to this process's windows. With the name set in main the line reads
        // StartupWMClass=scrivlet-directory-test, which has nothing in common with the id
        // org.scrivlet.TestWindow, so only this key can link the two.
        entry.write("[Desktop Entry]\nType=Application\nName=Test Window\nExec=true\nStartupWMClass="
            + QApplication::applicationName().toUtf8() + "\n");
        // Flushes the buffered text to disk before the directory looks for the entry.
        entry.close();

        LinuxApplicationDirectory directory;
        QWidget toolWindow(nullptr, Qt::Tool);
        toolWindow.show();
        // Without this wait the next check could pass merely because the window was not on screen
        // yet.
        QVERIFY(QTest::qWaitForWindowExposed(&toolWindow));
        // A tool window is no taskbar presence of its own.
        QVERIFY2(
            !runningIds(directory).contains("org.scrivlet.TestWindow"), qPrintable(runningIds(directory).join(", ")));

        QWidget window;
        window.setWindowTitle(QStringLiteral("scrivlet-directory-window"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Polled, as the window manager takes note of a new window in its own time. A timeout
        // returns here, so the dereference below is reached only after a hit.
        QTRY_VERIFY2(findRunning(directory, "org.scrivlet.TestWindow"), qPrintable(runningIds(directory).join(", ")));
        const RunningApplication found = *findRunning(directory, "org.scrivlet.TestWindow");
        QCOMPARE(found.name, QStringLiteral("Test Window"));
        QCOMPARE(found.processId, QCoreApplication::applicationPid());
        QCOMPARE(directory.installedApplication("org.scrivlet.TestWindow")->name, QStringLiteral("Test Window"));
    }

    void plainXClientIsNamedByItsWindowClass()
    {
        LinuxApplicationDirectory directory;
        Client client;
        client.process.start(QStringLiteral("xmessage"), {QStringLiteral("scrivlet-xmessage")});
        QVERIFY(client.process.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(
            findRunning(directory, "Xmessage"), qPrintable(runningIds(directory).join(", ")), 10000);
        // With no entry for the class, the id is the window class itself and the name stays empty.
        QCOMPARE(findRunning(directory, "Xmessage")->name, QString());
    }

    void gtkApplicationIsFoundByItsApplicationId()
    {
        LinuxApplicationDirectory directory;
        Client client;
        client.process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), gtkApplication});
        QVERIFY(client.process.waitForStarted());
        // A failure prints python's error output beside the running ids, which tells a script that
        // could not start from a window that was not matched. Python and GTK get 15 seconds to
        // come up.
        QTRY_VERIFY2_WITH_TIMEOUT(findRunning(directory, "org.example.GtkNotes"),
            qPrintable(runningIds(directory).join(", ") + client.process.readAllStandardError()), 15000);
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Has to precede qExec, because the first test writes this name into its desktop entry.
    QApplication::setApplicationName(QStringLiteral("scrivlet-directory-test"));
    TestApplicationDirectoryDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application_directory_desktop.moc"
