#pragma once

#include <QList>
#include <QString>

#include <xcb/xcb.h>

namespace scrivlet {

// What the window manager and the clients say about one managed top-level window.
struct X11ClientWindow
{
    xcb_window_t window = 0;
    qint64 processId = 0;
    QString instance; // WM_CLASS, first part
    QString windowClass; // WM_CLASS, second part
    QString gtkApplicationId;
    QString kdeDesktopFile;
    // Shown in a taskbar: a normal window or a dialog (or one without a type), not skipped.
    bool isInTaskbar = false;
};

// The EWMH client list (_NET_CLIENT_LIST, oldest first) of an X server, read on its own
// connection. Requests for all windows go out before the first reply is awaited.
class X11ClientList
{
public:
    // Connects to $DISPLAY; `isConnected()` tells whether that worked.
    X11ClientList();
    ~X11ClientList();
    X11ClientList(const X11ClientList&) = delete;
    X11ClientList& operator=(const X11ClientList&) = delete;

    bool isConnected() const { return m_connection && !xcb_connection_has_error(m_connection); }
    QList<X11ClientWindow> windows();

private:
    xcb_atom_t atom(int which) const { return m_atoms[which]; }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    QList<xcb_atom_t> m_atoms;
};

} // namespace scrivlet
