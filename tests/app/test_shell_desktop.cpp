// The program as a user starts it on a real desktop: `scrivlet` itself, with its settings in the
// desktop session's folders, a tray host (trayer), the accessibility bus and a provider served by
// llama-server on loopback. Two starts at once over a socket a crashed copy left behind leave one
// copy with one tray icon; a click on the icon opens the status menu, whose "Fix Selection",
// reached with the arrow keys, fixes a Qt app's selection; a later start with a link opens Recent Fixes in the running
// copy and exits 0.
#include "ProgramOnDesktop.h"
#include "core/BuildSettings.h"
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "support/LlamaServerProcess.h"
#include "support/ProcessWindows.h"
#include "support/TestModels.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace scrivlet;
using namespace scrivlet::test;
using scrivlet::testing::ProcessWindows;

namespace {

constexpr int generousTimeout = 30000;

void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

void clickAt(const QPoint& point)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
        QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A socket file as a copy that crashed leaves it: bound once, nobody listening any more.
bool leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(
        address.sun_path, encoded.constData(), std::min<std::size_t>(encoded.size(), sizeof address.sun_path - 1));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

} // namespace

class TestShellDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    std::unique_ptr<LlamaServerProcess> m_server;
    std::unique_ptr<QProcess> m_running;
    ProcessWindows m_windows;

    std::unique_ptr<QProcess> start(const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(SCRIVLET_PROGRAM), arguments);
        return process;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(generousTimeout));
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));

        runOnProcessors(3);
        TestModelOptions endsItsReplies;
        endsItsReplies.endOfSequenceAllowed = true;
        m_server = std::make_unique<LlamaServerProcess>(sharedTestModel(endsItsReplies), QString());

        // The settings the program finds at its start: the guide done, no update check, fixes
        // written at once by the loopback provider.
        const QString configFolder
            = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Scrivlet");
        QVERIFY(QDir().mkpath(configFolder));
        UserDefaults defaults(configFolder + QStringLiteral("/defaults.json"));
        ProviderStore providers(defaults, QDir(configFolder).filePath(QStringLiteral("test-keys")));
        const QString providerID = providers.addCustomProvider();
        ProviderConfig config = providers.config(providerID);
        config.baseURL = m_server->baseUrl();
        config.model = QString::fromLatin1(LlamaServerProcess::modelName);
        providers.update(config);
        Preferences prefs(defaults);
        prefs.setHasCompletedOnboarding(true);
        prefs.setCheckForUpdates(false);
        prefs.setReplaceMode(ReplaceMode::Instant);
        prefs.setUseMemory(false);
        prefs.setDefaultEngine(EngineChoice::provider(providerID, QString()));
        defaults.flush();
    }

    void cleanupTestCase()
    {
        if (m_running && m_running->state() != QProcess::NotRunning) {
            m_running->terminate();
            QVERIFY(m_running->waitForFinished(10000));
        }
    }

    // Two starts at once, over the socket file of a copy that crashed: one keeps running with
    // its tray icon, the other hands over to it and exits 0, and no second icon appears.
    void twoStartsAtOnceLeaveOneCopy()
    {
        const QString socketPath = qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/'
            + QString::fromLatin1(build::desktopEntryId) + QStringLiteral(".instance");
        QVERIFY(leaveStaleSocket(socketPath));

        std::unique_ptr<QProcess> first = start();
        std::unique_ptr<QProcess> second = start();
        QTRY_VERIFY_WITH_TIMEOUT(
            first->state() == QProcess::NotRunning || second->state() == QProcess::NotRunning, generousTimeout);
        std::unique_ptr<QProcess>& ended = first->state() == QProcess::NotRunning ? first : second;
        std::unique_ptr<QProcess>& running = first->state() == QProcess::NotRunning ? second : first;
        QCOMPARE(ended->exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended->exitCode(), 0);
        m_running = std::move(running);

        const qint64 pid = m_running->processId();
        QTRY_COMPARE_WITH_TIMEOUT(m_windows.trayIcons(pid).size(), 1, generousTimeout);
        QCOMPARE(m_running->state(), QProcess::Running);

        // The later start asked the running copy to reopen: it shows the settings window.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_windows.windowsTitled(pid, QStringLiteral("Scrivlet Settings")).size(), 1, generousTimeout);
        // Pressed again when the window search or the key went astray while windows came and went.
        scrivlet::testing::closeWindowTitled(m_windows, pid, QStringLiteral("Scrivlet Settings"));
    }

    // The icon opens the status menu on a click; its "Fix Selection" fixes the selection of the
    // app in front, as the shortcut would.
    void theTrayMenuFixesTheSelection()
    {
        QVERIFY(m_running);
        const qint64 pid = m_running->processId();
        const QString sentence = QStringLiteral("Fix teh text");
        QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), sentence, 4, 7));

        const QList<xcb_window_t> icons = m_windows.trayIcons(pid);
        QCOMPARE(icons.size(), 1);
        clickAt(m_windows.centre(icons.first()));
        QTRY_COMPARE_WITH_TIMEOUT(m_windows.popups(pid).size(), 1, generousTimeout);
        const xcb_window_t menu = m_windows.popups(pid).first();
        // The status line's row first, then "Fix Selection"; Return picks it.
        xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        // The menu goes; the fix's own panels may follow it on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!m_windows.isShown(menu), generousTimeout);

        std::optional<QString> text;
        QTRY_VERIFY_WITH_TIMEOUT((text = m_qt.text(QStringLiteral("line"))) && *text != sentence, generousTimeout);
        QVERIFY2(
            text->startsWith(QStringLiteral("Fix ")) && text->endsWith(QStringLiteral(" text")), qPrintable(*text));
        QVERIFY(!text->contains(QStringLiteral("teh")));
    }

    // A link given to a later start opens its window in the running copy; the later start exits 0.
    void aLinkGivenToALaterStartOpensInTheRunningCopy()
    {
        QVERIFY(m_running);
        const qint64 pid = m_running->processId();
        std::unique_ptr<QProcess> later = start({QStringLiteral("scrivlet://history")});
        QVERIFY(later->waitForFinished(generousTimeout));
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_windows.windowsTitled(pid, QStringLiteral("Recent Fixes")).size(), 1, generousTimeout);
        QCOMPARE(m_windows.trayIcons(pid).size(), 1);
    }
};

QTEST_MAIN(TestShellDesktop)
#include "test_shell_desktop.moc"
