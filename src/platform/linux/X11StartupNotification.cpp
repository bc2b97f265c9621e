/*
 * Tells the desktop that a launch with a given startup id is over. The id is first stored on the
 * window, if there is one, and then the removal message is broadcast through the root window, cut
 * into 8-bit client messages.
 */
#include "platform/StartupNotification.h"

#include "platform/linux/XcbConnection.h"

#include <QWindow>

#include <cstring>

namespace scrivlet {

namespace {

class X11StartupNotification final : public StartupNotification
{
public:
    void complete(const QString& startupId, QWindow* window) override
    {
        xcb_connection_t* connection = XcbConnection::connection();
        if (startupId.isEmpty() || !connection)
            return;
        const QByteArray id = startupId.toUtf8();
        if (window) {
            // The window manager reads the launch's time from it when the window asks for focus.
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                XcbConnection::atom("_NET_STARTUP_ID"), XcbConnection::atom("UTF8_STRING"), 8, quint32(id.size()),
                id.constData());
        }
        const xcb_window_t root = XcbConnection::rootWindow();
        bool first = true;
        for (const QByteArray& piece : startupRemoveMessage(startupId)) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 8;
            event.window = root;
            // The type marks where a message begins: three pieces go out as one
            // _NET_STARTUP_INFO_BEGIN and two _NET_STARTUP_INFO.
            event.type = XcbConnection::atom(first ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO");
            // Copies a full 20 bytes whatever the piece's length, so each piece must be at least
            // that long.
            std::memcpy(event.data.data8, piece.constData(), sizeof(event.data.data8));
            xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
            first = false;
        }
        xcb_flush(connection);
    }
};

} // namespace

StartupNotification& StartupNotification::system()
{
    static X11StartupNotification notification;
    return notification;
}

} // namespace scrivlet
