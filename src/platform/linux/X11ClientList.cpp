/*
 * Lists an X server's managed windows with the properties that tell which application they belong
 * to and whether a taskbar shows them. The constructor connects, finds the root window and looks
 * up the atoms; `windows` then asks the root for the client list and each listed window for its
 * properties. Replies are read through `PropertyReply`, which turns a missing property or one of
 * another format into an empty list. When the connection fails, the object lists no windows.
 */
#include "platform/linux/X11ClientList.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace scrivlet {
namespace {

// Indexes both `atomNames` and `m_atoms`, so the order here must match the order of the names.
enum Atom {
    NetClientList,
    NetWmPid,
    GtkApplicationId,
    KdeDesktopFile,
    NetWmWindowType,
    WindowTypeNormal,
    WindowTypeDialog,
    NetWmState,
    StateSkipTaskbar,
    AtomCount,
};

constexpr std::array<const char*, AtomCount> atomNames {
    "_NET_CLIENT_LIST",
    "_NET_WM_PID",
    "_GTK_APPLICATION_ID",
    "_KDE_NET_WM_DESKTOP_FILE",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
};

// A property reply, freed with the object.
class PropertyReply
{
public:
    // Waits for the reply and uses up the cookie, so each cookie may be passed here only once. A
    // failed request leaves the reply null.
    PropertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
        : m_reply(xcb_get_property_reply(connection, cookie, nullptr))
    { }
    ~PropertyReply() { std::free(m_reply); }
    PropertyReply(const PropertyReply&) = delete;
    PropertyReply& operator=(const PropertyReply&) = delete;

    // Must hold before `length` or `value` is used, since neither checks for a null reply. A
    // property the window does not have comes back with format 0 and fails here too.
    bool has(std::uint8_t format) const { return m_reply && m_reply->format == format && length() > 0; }
    int length() const { return xcb_get_property_value_length(m_reply); }
    const void* value() const { return xcb_get_property_value(m_reply); }

    QList<std::uint32_t> cardinals() const
    {
        QList<std::uint32_t> values;
        if (!has(32))
            return values;
        const auto* items = static_cast<const std::uint32_t*>(value());
        // The length is in bytes: 12 bytes make three values.
        values = QList<std::uint32_t>(items, items + length() / 4);
        return values;
    }

    // The text parts of a string property (WM_CLASS holds two, each ending in a null byte).
    QStringList texts() const
    {
        if (!has(8))
            return {};
        const QByteArray bytes(static_cast<const char*>(value()), length());
        QStringList parts;
        for (const QByteArray& part : bytes.split('\0'))
            parts.append(QString::fromUtf8(part));
        // The closing null byte leaves an empty last part ("a\0b\0" gives "a", "b" and ""), so
        // callers pick parts by position, not by count.
        return parts;
    }

private:
    xcb_get_property_reply_t* m_reply;
};

xcb_get_property_cookie_t request(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    // The length limit counts units of four bytes: at most 16384 bytes come back, which is 4096
    // windows or atoms.
    return xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 4096);
}

} // namespace

X11ClientList::X11ClientList()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // `xcb_connect` returns an object even when it fails, and that too has to be released with
    // `xcb_disconnect`.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen that $DISPLAY names: ":0.1" gives screen number 1 and so one step.
    for (int index = 0; index < screenNumber && screens.rem; ++index)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    // Set only once a screen is found; until then the member stays null and `isConnected` is
    // false.
    m_connection = connection;
    m_root = screens.data->root;

    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies;
    for (int index = 0; index < AtomCount; ++index)
        cookies[index]
            = xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(atomNames[index])), atomNames[index]);
    // All the names were sent before the first answer is awaited, which saves a round trip per
    // atom. A failed lookup still appends an entry, or the later atoms would no longer sit at
    // their enum's index.
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        m_atoms.append(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
        std::free(reply);
    }
}

X11ClientList::~X11ClientList()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

QList<X11ClientWindow> X11ClientList::windows()
{
    QList<X11ClientWindow> windows;
    // Also keeps `atom` from indexing `m_atoms`, which is empty if the constructor gave up.
    if (!isConnected())
        return windows;
    const PropertyReply list(m_connection, request(m_connection, m_root, atom(NetClientList)));

    struct Pending
    {
        xcb_window_t window;
        xcb_get_property_cookie_t pid, windowClass, gtk, kde, type, state;
    };
    QList<Pending> pending;
    for (const std::uint32_t window : list.cardinals()) {
        pending.append({window, request(m_connection, window, atom(NetWmPid)),
            request(m_connection, window, XCB_ATOM_WM_CLASS), request(m_connection, window, atom(GtkApplicationId)),
            request(m_connection, window, atom(KdeDesktopFile)), request(m_connection, window, atom(NetWmWindowType)),
            request(m_connection, window, atom(NetWmState))});
    }
    // A window closed since the list was read gives null replies; it is still listed, with process
    // id 0 and empty texts.
    for (const Pending& requested : pending) {
        X11ClientWindow window {.window = requested.window};
        const QList<std::uint32_t> pid = PropertyReply(m_connection, requested.pid).cardinals();
        // `first` needs a list that is not empty, while `value` below gives an empty string for a
        // part that is missing.
        window.processId = pid.isEmpty() ? 0 : pid.first();
        const QStringList windowClass = PropertyReply(m_connection, requested.windowClass).texts();
        window.instance = windowClass.value(0);
        window.windowClass = windowClass.value(1);
        window.gtkApplicationId = PropertyReply(m_connection, requested.gtk).texts().value(0);
        window.kdeDesktopFile = PropertyReply(m_connection, requested.kde).texts().value(0);
        const QList<std::uint32_t> types = PropertyReply(m_connection, requested.type).cardinals();
        const QList<std::uint32_t> states = PropertyReply(m_connection, requested.state).cardinals();
        // The types are listed by preference, with fallbacks (Qt adds NORMAL after UTILITY): the first
        // one is what the window is.
        window.isInTaskbar
            = (types.isEmpty() || types.first() == atom(WindowTypeNormal) || types.first() == atom(WindowTypeDialog))
            && !states.contains(atom(StateSkipTaskbar));
        windows.append(window);
    }
    return windows;
}

} // namespace scrivlet
