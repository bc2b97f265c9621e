// Starts a program and reports how long it took until its tray icon was embedded: the
// ReparentNotify that moves a window of the new process into the tray host ("panel"), seen on the
// X server's event stream (no polling). Prints "<milliseconds> <pid>" and leaves the program
// running.
//
//   shell_start_watch PROGRAM [ARGS…]
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/types.h>

extern char** environ;

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create the atom if nobody has used the name yet, so the result also
    // matches windows that set the property later. XCB replies belong to the caller, and `free`
    // accepts the null of a failed request.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return found;
}

std::optional<std::uint32_t> windowPid(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> pid;
    // A missing property or one of another type has a value length of 0 and leaves the result
    // empty. The length of 1 requested above counts 32-bit units, hence 4 bytes here.
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return pid;
}

std::string windowName(xcb_connection_t* connection, xcb_window_t window)
{
    // The 64 counts 4-byte units, so up to 256 bytes of the name are read. The value has no
    // terminating null, which is why the length is passed to `assign`.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
    std::string name;
    if (reply)
        name.assign(
            static_cast<const char*>(xcb_get_property_value(reply)), std::size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

// Whether `window` lies inside the tray host's top-level window (named "panel").
bool insidePanel(xcb_connection_t* connection, xcb_window_t window)
{
    // Climbs one parent per round, testing the name first, so a top-level window is still compared
    // before the walk stops below the root. Each step costs round trips to the server; the depth
    // limit bounds them.
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE; ++depth) {
        if (windowName(connection, window) == "panel")
            return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return false;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        if (parent == root)
            return false;
        window = parent;
    }
    return false;
}

// Selects structure changes on every window below `window`, so reparenting into the tray is seen.
void watchTree(xcb_connection_t* connection, xcb_window_t window)
{
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Selected before the children are listed: a child created in between then arrives as a create
    // event, where the opposite order could miss it.
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int index = 0; index < xcb_query_tree_children_length(tree); ++index)
        watchTree(connection, children[index]);
    // `children` points into this reply, so it is freed only after the loop.
    std::free(tree);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: shell_start_watch PROGRAM [ARGS…]\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // `xcb_connect` returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "shell_start_watch: no display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    // Has to come before the program starts, or an early reparenting could go unseen. Events that
    // arrive before the loop below wait in the queue.
    watchTree(connection, screen->root);
    xcb_flush(connection);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // `posix_spawn` does not search PATH, so PROGRAM must be a path. `argv + 1` makes it the new
    // process's own `argv[0]` and keeps the terminating null.
    if (posix_spawn(&pid, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::perror("shell_start_watch");
        return 1;
    }
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks events sent by another client; masking it lets both forms match, as
        // 149 becomes 21, the reparent type.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY) {
            const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            // The window must carry the pid of the spawned process itself; one owned by a child of
            // that process does not count. The parent in the event is the new one, so the walk
            // starts inside the tray.
            if (windowPid(connection, reparent->window, pidAtom) == std::uint32_t(pid)
                && insidePanel(connection, reparent->parent)) {
                const auto elapsed = std::chrono::steady_clock::now() - started;
                std::printf("%.1f %d\n", std::chrono::duration<double, std::milli>(elapsed).count(), int(pid));
                // `break` skips the `free` at the end of the loop, so the event is released here.
                std::free(event);
                break;
            }
        } else if (type == XCB_CREATE_NOTIFY) {
            // New windows (the tray host's sockets among them) are watched too.
            watchTree(connection, reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
            xcb_flush(connection);
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
