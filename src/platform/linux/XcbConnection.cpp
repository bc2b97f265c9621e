/*
 * Wraps the xcb calls the X11 code needs, over the connection that Qt already holds. The
 * connection is fetched again on each use, and without one the atom, window and grab functions
 * give a neutral answer or do nothing. Replies are heap blocks owned by the caller, so each
 * function copies what it needs and frees the reply before it returns. Two things outlive a call:
 * the table of known atoms and the count of nested server grabs.
 */
#include "platform/linux/XcbConnection.h"

#include <QGuiApplication>
#include <QHash>

#include <cstdlib>
#include <cstring>

namespace scrivlet::XcbConnection {

xcb_connection_t* connection()
{
    // The native interface is null when Qt runs on a platform other than X11, so both a missing
    // application and a foreign platform end as a null connection.
    auto* application = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return application ? application->connection() : nullptr;
}

xcb_window_t rootWindow()
{
    xcb_connection_t* x = connection();
    if (!x)
        return XCB_WINDOW_NONE;
    return xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
}

xcb_atom_t atom(const char* name)
{
    static QHash<QByteArray, xcb_atom_t> atoms;
    const QByteArray key(name);
    if (auto found = atoms.constFind(key); found != atoms.constEnd())
        return *found;
    // The failures below return without an insert, so a later call asks the server again instead
    // of remembering XCB_ATOM_NONE.
    xcb_connection_t* x = connection();
    if (!x)
        return XCB_ATOM_NONE;
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, key.size(), key.constData()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    atoms.insert(key, value);
    return value;
}

PropertyRequest requestProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // 64 KiB of property data is plenty for names, ids and titles.
    return {xcb_get_property(connection(), 0, window, property, type, 0, 16384)};
}

std::optional<QByteArray> takeProperty(PropertyRequest request)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection(), request.cookie, nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<QByteArray> value;
    // A property of another type than the one asked for comes back with its real type and no data,
    // so it yields empty bytes, not nullopt; takeCardinal turns that away by its size check.
    if (reply->type != XCB_ATOM_NONE) {
        const int length = xcb_get_property_value_length(reply);
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    std::free(reply);
    return value;
}

std::optional<std::uint32_t> takeCardinal(PropertyRequest request)
{
    const std::optional<QByteArray> bytes = takeProperty(request);
    if (!bytes || bytes->size() < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, bytes->constData(), sizeof value);
    return value;
}

std::uint8_t firstEventOf(const char* name)
{
    xcb_connection_t* x = connection();
    if (!x)
        return 0;
    xcb_query_extension_reply_t* reply
        = xcb_query_extension_reply(x, xcb_query_extension(x, std::uint16_t(std::strlen(name)), name), nullptr);
    const std::uint8_t first = reply && reply->present ? reply->first_event : 0;
    std::free(reply);
    return first;
}

bool sameClient(xcb_window_t first, xcb_window_t second)
{
    xcb_connection_t* x = connection();
    if (!x || first == XCB_WINDOW_NONE || second == XCB_WINDOW_NONE)
        return false;
    // With a mask of 0x1fffff, 0x2400007 and 0x2400015 both leave 0x2400000 and match, while
    // 0x2600003 leaves 0x2600000 and does not.
    const std::uint32_t mask = xcb_get_setup(x)->resource_id_mask;
    return (first & ~mask) == (second & ~mask);
}

bool isOwnWindow(xcb_window_t window)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(x);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void sync()
{
    xcb_connection_t* x = connection();
    if (!x)
        return;
    // The focus is not wanted, only the reply: the server handles a connection's requests in
    // order, so its arrival means the earlier ones are done.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
}

namespace {
int serverGrabs = 0;
} // namespace

void grabServer()
{
    xcb_connection_t* x = connection();
    // The connection is tested first, so the count does not rise when there is nothing to grab.
    if (x && serverGrabs++ == 0)
        xcb_grab_server(x);
}

void ungrabServer()
{
    xcb_connection_t* x = connection();
    if (!x || serverGrabs == 0)
        return;
    if (--serverGrabs == 0) {
        // Flushed at once, since an ungrab left in the output buffer would keep the other clients
        // waiting.
        xcb_ungrab_server(x);
        xcb_flush(x);
    }
}

bool focusIsIn(xcb_window_t window)
{
    xcb_connection_t* x = connection();
    if (!x || window == XCB_WINDOW_NONE)
        return false;
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
    xcb_window_t current = focus ? focus->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(focus);
    // None, or the window under the pointer (PointerRoot): no window of the app's for certain.
    const xcb_window_t root = rootWindow();
    // Climbs from the focused window to its parents, one round trip a step; a window that vanishes
    // meanwhile gives no reply and ends the climb.
    while (current != XCB_WINDOW_NONE && current != XCB_INPUT_FOCUS_POINTER_ROOT && current != root) {
        if (current == window)
            return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, current), nullptr);
        current = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        std::free(tree);
    }
    return false;
}

} // namespace scrivlet::XcbConnection
