// `scrivlet` started where the accessibility bus cannot be reached (an X display with no D-Bus
// session of the user's, as under `ssh -X` or a bare window manager): it starts, shows its tray
// icon, and fixes a selection through the clipboard, from its shortcut.
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "platform/TextTargetApp.h"
#include "support/LoopbackHttpServer.h"
#include "support/ProcessWindows.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;
using scrivlet::testing::ProcessWindows;

namespace {

constexpr int generousTimeout = 30000;

} // namespace

class TestNoAccessibilityBusDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    LoopbackHttpServer m_provider;
    QProcess m_program;
    ProcessWindows m_windows;

private slots:
    void initTestCase()
    {
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        // A provider that answers every fix with "the".
        m_provider.respondWith(
            LoopbackResponse::eventStream({R"(data: {"choices": [{"delta": {"content": "the"}}]})", "data: [DONE]"}));

        const QString configFolder
            = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Scrivlet");
        QVERIFY(QDir().mkpath(configFolder));
        UserDefaults defaults(configFolder + QStringLiteral("/defaults.json"));
        ProviderStore providers(defaults, QDir(configFolder).filePath(QStringLiteral("test-keys")));
        const QString providerID = providers.addCustomProvider();
        ProviderConfig config = providers.config(providerID);
        config.baseURL = m_provider.baseUrl();
        config.model = QStringLiteral("m");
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
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            QVERIFY(m_program.waitForFinished(10000));
        }
    }

    void startsAndFixesThroughTheClipboard()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No session bus of this user's, and an accessibility bus that does not let us in (as
        // another user's does): nothing answers on either. The display still names the desktop's
        // own accessibility bus, so that one is taken away too.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + QDir::temp().filePath(QStringLiteral("no-such-bus")));
        environment.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + QDir::temp().filePath(QStringLiteral("no-such-accessibility-bus")));
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(SCRIVLET_PROGRAM));
        QVERIFY(m_program.waitForStarted(generousTimeout));
        const qint64 pid = m_program.processId();
        QTRY_COMPARE_WITH_TIMEOUT(m_windows.trayIcons(pid).size(), 1, generousTimeout);
        QCOMPARE(m_program.state(), QProcess::Running);

        const QString sentence = QStringLiteral("Fix teh text");
        QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), sentence, 4, 7));
        QVERIFY(m_qt.waitUntilInFront(generousTimeout));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+g")});
        std::optional<QString> text;
        QTRY_VERIFY_WITH_TIMEOUT(
            (text = m_qt.text(QStringLiteral("line"))) && *text == QStringLiteral("Fix the text"), generousTimeout);
        QCOMPARE(m_program.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestNoAccessibilityBusDesktop)
#include "test_no_accessibility_bus_desktop.moc"
