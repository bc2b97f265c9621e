// The program as a user starts it on a real desktop: `scrivlet` itself, with its settings in the
// desktop session's folders, a tray host (trayer), the accessibility bus and a provider served by
// llama-server on loopback. Two starts at once over a socket a crashed copy left behind leave one
// copy with one tray icon; a click on the icon opens the status menu, whose "Fix Selection",
// reached with the arrow keys, fixes a Qt app's selection; a later start with a link opens Recent Fixes in the running
// copy and exits 0.
#include "core/BuildSettings.h"
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "support/LlamaServerProcess.h"
#include "support/TestModels.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

constexpr int generousTimeout = 30000;

// Windows of one process as the X server has them.
class ProcessWindows
{
public:
    ProcessWindows()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
        , m_pidAtom(atom("_NET_WM_PID"))
        , m_nameAtom(atom("_NET_WM_NAME"))
        , m_utf8Atom(atom("UTF8_STRING"))
    { }
    ~ProcessWindows() { xcb_disconnect(m_connection); }

    // The process's windows embedded in the tray host (its top-level window is named "panel").
    QList<xcb_window_t> trayIcons(qint64 pid)
    {
        return windowsOf(pid, [this](xcb_window_t window) { return insidePanel(window); });
    }

    // The process's open pop-up windows (menus): mapped, placed by the program itself, outside the tray.
    QList<xcb_window_t> popups(qint64 pid)
    {
        return windowsOf(pid, [this](xcb_window_t window) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
            const bool popup = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && attributes->override_redirect && !insidePanel(window);
            std::free(attributes);
            return popup;
        });
    }

    // The process's mapped windows with this title.
    QList<xcb_window_t> windowsTitled(qint64 pid, const QString& title)
    {
        return windowsOf(
            pid, [this, &title](xcb_window_t window) { return isShown(window) && this->title(window) == title; });
    }

    // Whether a window is on the screen; a window that no longer exists is not.
    bool isShown(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    // The middle of a window on the screen.
    QPoint centre(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        QPoint point;
        if (geometry && origin)
            point = QPoint(origin->dst_x + geometry->width / 2, origin->dst_y + geometry->height / 2);
        std::free(geometry);
        std::free(origin);
        return point;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_pidAtom;
    xcb_atom_t m_nameAtom;
    xcb_atom_t m_utf8Atom;

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return found;
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 256), nullptr);
        QByteArray value;
        if (reply)
            value = QByteArray(
                static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    QString title(xcb_window_t window) { return QString::fromUtf8(property(window, m_nameAtom, m_utf8Atom)); }

    QList<xcb_window_t> children(xcb_window_t window)
    {
        QList<xcb_window_t> found;
        xcb_query_tree_reply_t* tree
            = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* list = xcb_query_tree_children(tree);
        for (int index = 0; index < xcb_query_tree_children_length(tree); ++index)
            found.append(list[index]);
        std::free(tree);
        return found;
    }

    bool insidePanel(xcb_window_t window)
    {
        for (int depth = 0; depth < 16; ++depth) {
            xcb_query_tree_reply_t* tree
                = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            if (!tree)
                return false;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == m_root || parent == XCB_WINDOW_NONE)
                return false;
            if (property(parent, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == "panel")
                return true;
            window = parent;
        }
        return false;
    }

    template <typename Accept> QList<xcb_window_t> windowsOf(qint64 pid, Accept accept)
    {
        QList<xcb_window_t> found;
        QList<xcb_window_t> pending {m_root};
        while (!pending.isEmpty()) {
            const xcb_window_t window = pending.takeLast();
            const QByteArray value = property(window, m_pidAtom, XCB_ATOM_CARDINAL);
            if (value.size() == 4 && *reinterpret_cast<const std::uint32_t*>(value.constData()) == std::uint32_t(pid)
                && accept(window))
                found.append(window);
            pending.append(children(window));
        }
        return found;
    }
};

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
        Accessibility& accessibility = Desktop::system().accessibility;
        accessibility.enable();
        QTRY_VERIFY_WITH_TIMEOUT(accessibility.isEnabled(), generousTimeout);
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
        xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Scrivlet Settings$"),
            QStringLiteral("windowactivate"), QStringLiteral("--sync"), QStringLiteral("key"),
            QStringLiteral("ctrl+w")});
        QTRY_VERIFY_WITH_TIMEOUT(
            m_windows.windowsTitled(pid, QStringLiteral("Scrivlet Settings")).isEmpty(), generousTimeout);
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
