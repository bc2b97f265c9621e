#include "platform/TaskbarPresence.h"

#include "platform/linux/XcbConnection.h"

#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

namespace scrivlet {

namespace {

// EWMH: a window in the withdrawn state carries its wished-for states in _NET_WM_STATE (Qt adds
// its own to what is there when it maps the window); a mapped one asks the window manager with a
// client message to the root window.
class X11TaskbarPresence final : public TaskbarPresence
{
public:
    void setListed(QWindow& window, bool listed) override
    {
        xcb_connection_t* connection = XcbConnection::connection();
        if (!connection)
            return;
        const auto id = xcb_window_t(window.winId());
        const xcb_atom_t state = XcbConnection::atom("_NET_WM_STATE");
        const xcb_atom_t skip = XcbConnection::atom("_NET_WM_STATE_SKIP_TASKBAR");
        if (window.isVisible()) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = id;
            event.type = state;
            event.data.data32[0] = listed ? 0 : 1; // _NET_WM_STATE_REMOVE, _NET_WM_STATE_ADD
            event.data.data32[1] = skip;
            event.data.data32[3] = 1; // from a normal application
            const xcb_window_t root = XcbConnection::rootWindow();
            xcb_send_event(connection, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&event));
        } else {
            std::vector<xcb_atom_t> states;
            if (const std::optional<QByteArray> stored
                = XcbConnection::takeProperty(XcbConnection::requestProperty(id, state, XCB_ATOM_ATOM))) {
                states.resize(std::size_t(stored->size()) / sizeof(xcb_atom_t));
                std::memcpy(states.data(), stored->constData(), states.size() * sizeof(xcb_atom_t));
            }
            std::erase(states, skip);
            if (!listed)
                states.push_back(skip);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                std::uint32_t(states.size()), states.data());
        }
        xcb_flush(connection);
    }
};

} // namespace

TaskbarPresence& TaskbarPresence::system()
{
    static X11TaskbarPresence presence;
    return presence;
}

} // namespace scrivlet
