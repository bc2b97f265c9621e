// "scrivlet:" links opened through the desktop, as other programs open them: the program registers
// itself at its start (no installed copy here), and xdg-open (the generic opener of window
// managers such as openbox) and gio open (GLib's, which GTK programs use) both bring the link to
// the running copy. Its windows are known by its own desktop-entry id, so the Apps pane never
// offers Scrivlet itself.
#include "ProgramOnDesktop.h"
#include "core/BuildSettings.h"
#include "platform/linux/LinuxApplicationDirectory.h"

#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

class SchemeLinksDesktopTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QProcess> m_running;
    ProcessWindows m_windows;

private slots:
    void initTestCase()
    {
        settleProgramSettings();
        m_running = startProgram(QStringLiteral(SCRIVLET_PROGRAM));
        QTRY_COMPARE_WITH_TIMEOUT(m_windows.trayIcons(m_running->processId()).size(), 1, programTimeout);
    }

    void cleanupTestCase() { stopProgram(m_running); }

    void aLinkOpenedByTheDesktopReachesTheRunningCopy_data()
    {
        QTest::addColumn<QStringList>("opener");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("window");

        QTest::newRow("xdg-open") << QStringList {"xdg-open"} << "scrivlet://settings"
                                  << "Scrivlet Settings";
        QTest::newRow("gio open") << QStringList {"gio", "open"} << "scrivlet://history"
                                  << "Recent Fixes";
    }
    void aLinkOpenedByTheDesktopReachesTheRunningCopy()
    {
        QFETCH(QStringList, opener);
        QFETCH(QString, link);
        QFETCH(QString, window);

        QProcess open;
        open.setProcessChannelMode(QProcess::ForwardedChannels);
        open.start(opener.first(), opener.mid(1) << link);
        QVERIFY(open.waitForFinished(programTimeout));
        QCOMPARE(open.exitStatus(), QProcess::NormalExit);
        QCOMPARE(open.exitCode(), 0);

        const qint64 pid = m_running->processId();
        QTRY_COMPARE_WITH_TIMEOUT(m_windows.windowsTitled(pid, window).size(), 1, programTimeout);
        QCOMPARE(m_windows.trayIcons(pid).size(), 1);
        QCOMPARE(m_running->state(), QProcess::Running);

        // The window's application is ours by the desktop-entry id.
        LinuxApplicationDirectory directory;
        QStringList ours;
        for (const RunningApplication& application : directory.runningApplications()) {
            if (application.processId == pid)
                ours.append(application.desktopEntryId);
        }
        QCOMPARE(ours, QStringList {QString::fromLatin1(build::desktopEntryId)});

        closeWindowTitled(m_windows, pid, window);
    }
};

QTEST_GUILESS_MAIN(SchemeLinksDesktopTest)
#include "test_scheme_links_desktop.moc"
