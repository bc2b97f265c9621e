/*
 * Finds a process's windows by asking the X server directly over a connection of its own, so a
 * test sees what the server holds and not what a toolkit believes. Each public search walks the
 * whole window tree from the root, keeps windows whose _NET_WM_PID matches, and applies its own
 * test to those. Every question is a round trip, and windows may vanish between two of them; a
 * missing reply then counts as no match, an empty value or no children. Results are a snapshot, so
 * a caller waiting for a window has to search again.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace scrivlet::testing {

// Windows of one process as the X server has them.
class ProcessWindows
{
public:
    // The members are set in the order they are declared: atom() needs m_connection, so the
    // connection must stay declared before the atoms. The root is that of the server's first
    // screen.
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
        // The icon may sit at some depth below the panel, not just directly in it.
        return windowsOf(pid, [this](xcb_window_t window) { return insidePanel(window); });
    }

    // The process's open pop-up windows (menus): mapped, placed by the program itself, outside the tray.
    QList<xcb_window_t> popups(qint64 pid)
    {
        return windowsOf(pid, [this](xcb_window_t window) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
            // Override-redirect marks a window that the window manager leaves alone, as menus are.
            // The climb through the parents comes last because it costs the most round trips.
            const bool popup = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && attributes->override_redirect && !insidePanel(window);
            std::free(attributes);
            return popup;
        });
    }

    // The process's mapped windows with this title.
    QList<xcb_window_t> windowsTitled(qint64 pid, const QString& title)
    {
        // The title is fetched only for windows that are shown. The parameter hides the method of
        // the same name, hence `this->`.
        return windowsOf(
            pid, [this, &title](xcb_window_t window) { return isShown(window) && this->title(window) == title; });
    }

    // Whether a window is on the screen; a window that no longer exists is not.
    bool isShown(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        // Viewable asks more than being mapped: a mapped window under an unmapped parent does not
        // count.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    // The middle of a window on the screen.
    QPoint centre(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        // The geometry's own position is relative to the parent, so the window's corner (0, 0) is
        // translated to root coordinates instead. A corner at (100, 40) with a size of 25 by 11
        // gives (112, 45), as the halves round down.
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        // Stays (0, 0) when either reply is missing, which a caller cannot tell from a real point
        // there.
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
        // The 0 asks the server to create the name if it is unknown, so the atom is valid even
        // before a program has used it.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        // The length is counted in units of four bytes, so at most 1024 bytes are read and a
        // longer value is cut. An absent property, or one of another type, gives an empty value.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 256), nullptr);
        QByteArray value;
        if (reply)
            value = QByteArray(
                static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    // Reads only the UTF-8 name; a window that sets just the older WM_NAME has an empty title
    // here.
    QString title(xcb_window_t window) { return QString::fromUtf8(property(window, m_nameAtom, m_utf8Atom)); }

    QList<xcb_window_t> children(xcb_window_t window)
    {
        QList<xcb_window_t> found;
        xcb_query_tree_reply_t* tree
            = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* list = xcb_query_tree_children(tree);
        // The list points into the reply, so its entries are copied before the reply is freed.
        for (int index = 0; index < xcb_query_tree_children_length(tree); ++index)
            found.append(list[index]);
        std::free(tree);
        return found;
    }

    // Climbs from parent to parent until one is named "panel". For an icon in a holder inside the
    // panel, the second turn finds it. The window's own name is not tested, so the panel is not
    // inside itself.
    bool insidePanel(xcb_window_t window)
    {
        // Bounds the climb, and with it the round trips; a panel more than 16 levels up is not
        // found.
        for (int depth = 0; depth < 16; ++depth) {
            xcb_query_tree_reply_t* tree
                = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
            if (!tree)
                return false;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            // Checked before the name, so the root window's own name plays no part.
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
        // A stack of windows still to visit, which makes the walk depth first without recursion.
        QList<xcb_window_t> pending {m_root};
        while (!pending.isEmpty()) {
            const xcb_window_t window = pending.takeLast();
            const QByteArray value = property(window, m_pidAtom, XCB_ATOM_CARDINAL);
            // The size test comes first: it rejects windows without the property and guards the
            // four-byte read. `accept` runs only for windows of this process, which spares the
            // others its round trips.
            if (value.size() == 4 && *reinterpret_cast<const std::uint32_t*>(value.constData()) == std::uint32_t(pid)
                && accept(window))
                found.append(window);
            // Children are searched whether or not the window matched, since a program's window
            // may lie inside one owned by another process, such as a window manager's frame or the
            // tray.
            pending.append(children(window));
        }
        return found;
    }
};

} // namespace scrivlet::testing
