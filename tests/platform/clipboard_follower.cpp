// A window for the desktop tests that reads the clipboard the way applications do: it may follow
// the clipboard's owner, reading every new owner's text on its own (as ICCCM asks, stamped with the
// time of the change it was told of), and it pastes on a key pressed with Control (the paste key
// it is sent) only when asked to, in one read or in two as a browser does. It takes the keyboard
// focus once shown.
//
//   clipboard_follower [--read at-once|after-key|never] [--paste [--second-read-after MS]]
//
// --read at-once (the default) reads each new owner's text as soon as it hears of the change;
// --read after-key only once the next key with Control has come, as a busy application gets to
// the change late; --read never leaves the clipboard alone until a paste.
// --paste fetches the text for the key, stamped with the key's time, as a paste does.
// --second-read-after MS pastes as Chromium does: its first read is for the page's paste event,
// and MS after its answer it reads the text again to insert it, only if the clipboard has kept
// its owner meanwhile: when the owner changed in between, it drops the paste and inserts nothing.
// Prints "ready WINDOW" once it has the focus, then "read TEXT" for a read of its own, "pasted
// TEXT" for a paste (the text it inserted) and "dropped TEXT" for a paste it dropped (the text of
// its first read).
#include "XcbAtom.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

xcb_connection_t* x = nullptr;

xcb_atom_t atom(const char* name)
{
    return internAtom(x, name);
}

void say(const char* what, const std::string& text)
{
    std::printf("%s %s\n", what, text.c_str());
    std::fflush(stdout);
}

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char* argv[])
{
    enum class OwnReads { AtOnce, AfterKey, Never };
    OwnReads ownReads = OwnReads::AtOnce;
    bool pastes = false;
    std::optional<std::chrono::milliseconds> secondReadAfter;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--read" && i + 1 < argc) {
            const std::string when = argv[++i];
            ownReads = when == "after-key" ? OwnReads::AfterKey : when == "never" ? OwnReads::Never : OwnReads::AtOnce;
        } else if (argument == "--paste") {
            pastes = true;
        } else if (argument == "--second-read-after" && i + 1 < argc) {
            secondReadAfter = std::chrono::milliseconds(std::atoi(argv[++i]));
        }
    }

    x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t utf8String = atom("UTF8_STRING");
    const xcb_atom_t readInto = atom("SCRIVLET_FOLLOWER_READ");
    const xcb_atom_t pasteInto = atom("SCRIVLET_FOLLOWER_PASTE");

    const xcb_window_t window = xcb_generate_id(x);
    const std::uint32_t values[] = {screen->white_pixel,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY
            | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 320, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string title = "Clipboard follower";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
        std::uint32_t(title.size()), title.data());

    std::free(xcb_xfixes_query_version_reply(x, xcb_xfixes_query_version(x, 5, 0), nullptr));
    const std::uint8_t xfixesEvents = xcb_get_extension_data(x, &xcb_xfixes_id)->first_event;
    xcb_xfixes_select_selection_input(x, window, clipboard, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_map_window(x, window);
    xcb_flush(x);

    bool ready = false;
    // The time of an owner change not yet read, when reading waits for the key.
    std::optional<xcb_timestamp_t> unread;
    // Every change of the clipboard's owner heard of.
    std::uint64_t ownerChanges = 0;
    // A paste in two reads: the key's time, and once its first read is answered, what it gave,
    // the owner changes heard of by then and when the second read is due.
    xcb_timestamp_t pasteTime = XCB_CURRENT_TIME;
    std::optional<std::string> firstRead;
    std::uint64_t ownerChangesAtFirstRead = 0;
    std::optional<Clock::time_point> secondReadDue;
    const auto read = [&](xcb_atom_t property, xcb_timestamp_t time) {
        xcb_convert_selection(x, window, clipboard, utf8String, property, time);
        xcb_flush(x);
    };

    const auto handle = [&](const xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        // The focus goes only to a window on screen: under a window manager the window is mapped
        // before its frame is, and shows once it is exposed.
        if ((type == XCB_MAP_NOTIFY || type == XCB_EXPOSE) && !ready) {
            xcb_set_input_focus(x, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
            xcb_flush(x);
        } else if (type == XCB_FOCUS_IN && !ready) {
            ready = true;
            std::printf("ready %u\n", window);
            std::fflush(stdout);
        } else if (type == std::uint8_t(xfixesEvents + XCB_XFIXES_SELECTION_NOTIFY)) {
            const auto& change = *reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
            ++ownerChanges;
            if (change.owner != window && change.owner != XCB_WINDOW_NONE) {
                if (ownReads == OwnReads::AfterKey)
                    unread = change.timestamp;
                else if (ownReads == OwnReads::AtOnce)
                    read(readInto, change.timestamp);
            }
        } else if (type == XCB_KEY_PRESS) {
            const auto& key = *reinterpret_cast<const xcb_key_press_event_t*>(event);
            if (key.state & XCB_MOD_MASK_CONTROL) {
                if (unread)
                    read(readInto, *unread);
                unread.reset();
                pasteTime = key.time;
                firstRead.reset();
                if (pastes)
                    read(pasteInto, key.time);
            }
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto& answer = *reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            if (answer.property != XCB_ATOM_NONE) {
                xcb_get_property_reply_t* reply = xcb_get_property_reply(
                    x, xcb_get_property(x, 1, window, answer.property, XCB_ATOM_ANY, 0, 1 << 20), nullptr);
                const std::string text = reply ? std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                             std::size_t(xcb_get_property_value_length(reply)))
                                               : std::string();
                std::free(reply);
                if (answer.property != pasteInto) {
                    say("read", text);
                } else if (secondReadAfter && !firstRead) {
                    firstRead = text;
                    ownerChangesAtFirstRead = ownerChanges;
                    secondReadDue = Clock::now() + *secondReadAfter;
                } else {
                    say("pasted", text);
                }
            }
        }
    };

    while (true) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (event) {
            handle(event);
            std::free(event);
            continue;
        }
        if (xcb_connection_has_error(x))
            break;
        if (secondReadDue && Clock::now() >= *secondReadDue) {
            secondReadDue.reset();
            // Every change of owner the server made until now is heard of before the paste goes on.
            std::free(xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, clipboard), nullptr));
            while (xcb_generic_event_t* queued = xcb_poll_for_queued_event(x)) {
                handle(queued);
                std::free(queued);
            }
            if (ownerChanges == ownerChangesAtFirstRead)
                read(pasteInto, pasteTime);
            else
                say("dropped", *firstRead);
            continue;
        }
        int timeout = -1;
        if (secondReadDue)
            timeout = int(std::chrono::ceil<std::chrono::milliseconds>(*secondReadDue - Clock::now()).count());
        pollfd descriptor {xcb_get_file_descriptor(x), POLLIN, 0};
        ::poll(&descriptor, 1, std::max(timeout, -1));
    }
    return 0;
}
