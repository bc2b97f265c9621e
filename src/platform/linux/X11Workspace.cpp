/*
 * Finds out which window and application are in front, and brings windows to the front, through
 * properties on the X server and client messages to the root window. The queries about the front
 * window start from activeWindow(), which gives nothing without a connection, so they then report
 * nothing or false. applicationOfWindow() turns a window id into a process, a name and a desktop
 * entry. Both ways of activating a window end in requestActivation() and differ in the source,
 * time and active window they state.
 */
#include "platform/linux/X11Workspace.h"

#include "core/BuildSettings.h"
#include "platform/linux/XcbConnection.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>

namespace scrivlet {
namespace {

// A missing property and an empty one both become an empty string.
QString utf8(const std::optional<QByteArray>& bytes)
{
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

} // namespace

bool X11Workspace::isTerminalWindowClass(const QString& instance, const QString& windowClass)
{
    // Lower-case WM_CLASS instances and classes of the common terminal emulators.
    static const QSet<QString> classes {
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("org.gnome.ptyxis"),
        QStringLiteral("konsole"),
        QStringLiteral("yakuake"),
        QStringLiteral("qterminal"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("termite"),
        QStringLiteral("st-256color"),
        QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("terminology"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("eterm"),
        QStringLiteral("sakura"),
        QStringLiteral("tilda"),
        QStringLiteral("guake"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("ghostty"),
        QStringLiteral("com.mitchellh.ghostty"),
    };
    // Either part is enough. Both are lowered first because the set is in lower case: "XTerm" is
    // found as "xterm", while an entry added with a capital letter would never match.
    return classes.contains(instance.toLower()) || classes.contains(windowClass.toLower());
}

std::optional<std::uint32_t> X11Workspace::activeWindow()
{
    if (!XcbConnection::connection())
        return std::nullopt;
    const std::optional<std::uint32_t> window = XcbConnection::takeCardinal(XcbConnection::requestProperty(
        XcbConnection::rootWindow(), XcbConnection::atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW));
    // The property can be there and still hold 0 when no window is active. That case and a missing
    // property both become nullopt, so callers need no test for window 0.
    if (!window || *window == XCB_WINDOW_NONE)
        return std::nullopt;
    return window;
}

RunningApplication X11Workspace::applicationOfWindow(std::uint32_t window)
{
    using namespace XcbConnection;
    const xcb_atom_t utf8String = atom("UTF8_STRING");
    // All properties in one round trip.
    const PropertyRequest pid = requestProperty(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    const PropertyRequest gtkId = requestProperty(window, atom("_GTK_APPLICATION_ID"), utf8String);
    const PropertyRequest kdeFile = requestProperty(window, atom("_KDE_NET_WM_DESKTOP_FILE"), utf8String);
    const PropertyRequest windowClass = requestProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);

    RunningApplication application;
    application.window = window;
    // Replies are taken only now that all four requests are out; taking one before sending the
    // next would cost a wait for each property. A window that states no process gets 0.
    application.processId = takeCardinal(pid).value_or(0);
    const QString gtkApplicationId = utf8(takeProperty(gtkId));
    const QString kdeDesktopFile = utf8(takeProperty(kdeFile));
    // WM_CLASS is two strings, each ending in a zero byte: the instance name, then the class.
    const QList<QByteArray> classParts = takeProperty(windowClass).value_or(QByteArray()).split('\0');
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty tail. A missing property splits
    // into a single empty part, so the class then stays empty too.
    const QString instanceName = classParts.size() > 0 ? QString::fromLocal8Bit(classParts[0]) : QString();
    const QString className = classParts.size() > 1 ? QString::fromLocal8Bit(classParts[1]) : QString();

    const auto [id, entry]
        = m_desktopEntries.applicationOfWindow(gtkApplicationId, kdeDesktopFile, instanceName, className);
    application.desktopEntryId = id;
    // An id can come without an installed entry, so the entry is tested before each use. Without
    // one, or with a nameless one, the WM_CLASS class serves as the name.
    application.name = entry && !entry->name.isEmpty() ? entry->name : className;
    application.isTerminal = (entry && entry->isTerminalEmulator) || isTerminalWindowClass(instanceName, className);
    return application;
}

std::optional<RunningApplication> X11Workspace::frontApplication()
{
    const std::optional<std::uint32_t> window = activeWindow();
    if (!window)
        return std::nullopt;
    return applicationOfWindow(*window);
}

RunningApplication X11Workspace::ownApplication()
{
    // Filled from the process itself without asking the X server, so it needs no connection. The
    // window is left unset.
    RunningApplication application;
    application.processId = QCoreApplication::applicationPid();
    application.name = QGuiApplication::applicationDisplayName();
    application.desktopEntryId = QString::fromUtf8(build::desktopEntryId);
    return application;
}

bool X11Workspace::isOwnWindowInFront()
{
    const std::optional<std::uint32_t> window = activeWindow();
    if (!window)
        return false;
    for (QWindow* own : QGuiApplication::allWindows()) {
        // The handle is tested first because winId() would create a native window for a QWindow
        // that has none yet.
        if (own->handle() && own->winId() == *window)
            return true;
    }
    // The front window can belong to this process without being one of Qt's, so its stated process
    // id decides last. The comparison is made in 64 bits, as applicationPid() is a signed 64-bit
    // number there.
    const std::optional<std::uint32_t> pid = XcbConnection::takeCardinal(
        XcbConnection::requestProperty(*window, XcbConnection::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL));
    return pid && std::int64_t(*pid) == QCoreApplication::applicationPid();
}

bool X11Workspace::isClosedOwnWindowInFront()
{
    const std::optional<std::uint32_t> window = activeWindow();
    if (!window)
        return false;
    for (QWindow* own : QGuiApplication::allWindows()) {
        // A hidden window keeps its native handle until it is destroyed, so it can still be
        // matched by id here. There is no fallback to the process id, since visibility is known
        // only for a QWindow.
        if (own->handle() && own->winId() == *window)
            return !own->isVisible();
    }
    return false;
}

std::optional<QString> X11Workspace::windowTitle(std::uint64_t window)
{
    using namespace XcbConnection;
    if (!connection() || window == 0)
        return std::nullopt;
    const PropertyRequest netName = requestProperty(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    // WM_NAME is asked for with any type because clients store it in more than one text encoding,
    // and a request for one fixed type would bring back no value for the others.
    const PropertyRequest name = requestProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
    // Both replies are taken before either is looked at, even if the first is enough: xcb would
    // otherwise hold on to the unclaimed one. The UTF-8 title wins when both are there, because
    // its encoding is certain.
    const std::optional<QByteArray> netTitle = takeProperty(netName);
    const std::optional<QByteArray> title = takeProperty(name);
    if (netTitle && !netTitle->isEmpty())
        return QString::fromUtf8(*netTitle);
    if (title && !title->isEmpty())
        return QString::fromLocal8Bit(*title);
    return std::nullopt;
}

void X11Workspace::activate(const RunningApplication& application)
{
    if (!XcbConnection::connection() || application.window == 0)
        return;
    // Source 2 ("pager"): the user asked for it through us, so the window manager's focus
    // stealing prevention does not apply.
    requestActivation(application.window, 2, XCB_CURRENT_TIME, activeWindow().value_or(XCB_WINDOW_NONE));
}

void X11Workspace::activateOwnWindow(std::uint64_t window, std::optional<std::uint32_t> userTime)
{
    using namespace XcbConnection;
    xcb_connection_t* x = connection();
    if (!x || window == 0)
        return;
    // Written before the activation message on the same connection, whose requests the server
    // handles in order, so a window manager acting on the message finds the new time. Without a
    // time the property is left as it is, and the message carries XCB_CURRENT_TIME.
    if (userTime) {
        // Where the window manager reads the window's user time: on the window its
        // _NET_WM_USER_TIME_WINDOW names (Qt keeps one per window), else on the window itself.
        const xcb_window_t userTimeWindow
            = takeCardinal(requestProperty(window, atom("_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW))
                  .value_or(xcb_window_t(window));
        const std::uint32_t time = *userTime;
        xcb_change_property(
            x, XCB_PROP_MODE_REPLACE, userTimeWindow, atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &time);
    }
    // Source 1 ("application"), with the time of the user's request. Sent to the window manager
    // alone: Qt, which hears its own requests of this kind, takes one for the activation itself.
    requestActivation(window, 1, userTime.value_or(XCB_CURRENT_TIME), XCB_WINDOW_NONE);
}

void X11Workspace::requestActivation(
    std::uint64_t window, std::uint32_t source, std::uint32_t time, std::uint32_t requestorsActiveWindow)
{
    // Not tested for null: both callers return early without a connection, and a new caller must
    // do the same.
    xcb_connection_t* x = XcbConnection::connection();
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    // Names the window to activate, although the event itself is sent to the root window. The
    // substructure masks below are what bring it to the window manager, which selects them there.
    message.window = xcb_window_t(window);
    message.type = XcbConnection::atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = source;
    message.data.data32[1] = time;
    message.data.data32[2] = requestorsActiveWindow;
    xcb_send_event(x, 0, XcbConnection::rootWindow(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    // xcb only queues requests; without the flush the message could sit in the buffer until
    // something else is sent.
    xcb_flush(x);
}

bool X11Workspace::hasKeyboard(std::uint64_t window)
{
    // X window ids have 32 bits, so narrowing the interface's 64-bit value loses nothing of a real
    // id.
    return XcbConnection::focusIsIn(xcb_window_t(window));
}

std::optional<QPoint> X11Workspace::pointerPosition()
{
    // Qt answers the screen's corner when the server does not tell: asked first, so that a
    // pointer that cannot be read is told apart from one in the corner.
    xcb_connection_t* x = XcbConnection::connection();
    if (!x)
        return std::nullopt;
    xcb_query_pointer_reply_t* reply
        = xcb_query_pointer_reply(x, xcb_query_pointer(x, XcbConnection::rootWindow()), nullptr);
    // The reply is null on an error, and same_screen is false when the pointer is on another X
    // screen than this root window's. The result is worked out before the reply is freed, and
    // free() accepts null.
    const bool told = reply && reply->same_screen;
    free(reply);
    if (!told)
        return std::nullopt;
    // In Qt's device-independent pixels.
    return QCursor::pos();
}

} // namespace scrivlet
