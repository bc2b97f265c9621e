#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace scrivlet::testing {

// Another X client on the same server.
class OtherXClient
{
public:
    OtherXClient()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    { }
    ~OtherXClient() { xcb_disconnect(m_connection); }

    // Gives the keyboard focus to a small window of this client's own, kept out of the window
    // manager's hands; true once the server has done so.
    bool takeFocus()
    {
        if (m_window == XCB_WINDOW_NONE) {
            m_window = xcb_generate_id(m_connection);
            const std::uint32_t overrideRedirect = 1;
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 8, 8, 0,
                XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
            xcb_map_window(m_connection, m_window);
        }
        xcb_generic_error_t* error = xcb_request_check(m_connection,
            xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME));
        std::free(error);
        return error == nullptr;
    }

    bool grab(std::uint8_t key, std::uint16_t modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(m_connection,
            xcb_grab_key_checked(m_connection, 0, m_root, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

    // A key press made up and sent to the root window, as any client may.
    void sendPress(std::uint8_t key, std::uint16_t modifiers)
    {
        xcb_key_press_event_t event {};
        event.response_type = XCB_KEY_PRESS;
        event.detail = key;
        event.root = m_root;
        event.event = m_root;
        event.state = modifiers;
        event.same_screen = 1;
        xcb_send_event(m_connection, 1, m_root, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

} // namespace scrivlet::testing
