// A clipboard owner for the desktop tests that answers the way a slow or failing application
// does: it takes the clipboard, offers a text and an HTML text (and more formats of the same text,
// when asked), and then, as told on its command line, lists its formats late or not as a list of
// atoms, gives its data late or only once told to, never answers, sends a large answer in one
// piece, or quits in the middle of sending a large answer piece by piece (INCR). Prints "ready"
// once it owns the clipboard.
//
//   clipboard_owner --text-size BYTES [--formats N] [--list-after MS] [--data-after MS]
//                   [--others-after MS] [--never]
//                   [--quit-during-pieces] [--in-one-piece] [--list-in-bytes]
//                   [--first-data-when FILE]
//
// The text is "Line N of the owner's text.\n" repeated to BYTES bytes; the HTML text is the same
// text in a <pre>; the N more formats "application/x-scrivlet-test-K" hold the text. Data comes
// after --data-after, that of every format but the text after --others-after (by default the
// same). Answers
// larger than 64 KiB go piece by piece, as ICCCM has it, unless --in-one-piece. --list-in-bytes
// sends the list of formats in 8-bit units. --first-data-when makes FILE.asked when the data of a
// format is first asked for and gives it only once FILE is there. Each answer of data, once all of
// it is out and before the requestor can know, prints "handed over in MS ms, MS ms after the first
// request": since it was asked for, and since the first request of any kind.
#include "XcbAtom.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_connection_t* x = nullptr;

xcb_atom_t atom(const char* name)
{
    return internAtom(x, name);
}

void sleepFor(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event {};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(x, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(x);
}

// One answer going out piece by piece.
struct PiecewiseAnswer
{
    xcb_window_t requestor = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string data;
    std::size_t sent = 0;
    std::chrono::steady_clock::time_point asked;
};

constexpr std::size_t pieceSize = 64 * 1024;

using Clock = std::chrono::steady_clock;

void tellHandedOver(Clock::time_point asked, Clock::time_point firstAsked)
{
    const auto since = [](Clock::time_point start) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    std::printf("handed over in %lld ms, %lld ms after the first request\n", since(asked), since(firstAsked));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    std::size_t textSize = 1000;
    int listAfter = 0;
    int dataAfter = 0;
    int othersAfter = -1;
    bool never = false;
    bool quitDuringPieces = false;
    bool inOnePiece = false;
    bool listInBytes = false;
    int moreFormats = 0;
    std::string firstDataWhen;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--text-size" && index + 1 < argc)
            textSize = std::strtoul(argv[++index], nullptr, 10);
        else if (argument == "--list-after" && index + 1 < argc)
            listAfter = std::atoi(argv[++index]);
        else if (argument == "--data-after" && index + 1 < argc)
            dataAfter = std::atoi(argv[++index]);
        else if (argument == "--others-after" && index + 1 < argc)
            othersAfter = std::atoi(argv[++index]);
        else if (argument == "--never")
            never = true;
        else if (argument == "--quit-during-pieces")
            quitDuringPieces = true;
        else if (argument == "--in-one-piece")
            inOnePiece = true;
        else if (argument == "--list-in-bytes")
            listInBytes = true;
        else if (argument == "--formats" && index + 1 < argc)
            moreFormats = std::atoi(argv[++index]);
        else if (argument == "--first-data-when" && index + 1 < argc)
            firstDataWhen = argv[++index];
    }
    std::string text;
    for (int line = 0; text.size() < textSize; ++line)
        text += "Line " + std::to_string(line) + " of the owner's text.\n";
    text.resize(textSize);
    const std::string html = "<pre>" + text + "</pre>";

    x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t window = xcb_generate_id(x);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const xcb_atom_t htmlFormat = atom("text/html");
    const xcb_atom_t incremental = atom("INCR");
    std::map<xcb_atom_t, const std::string*> formats {{utf8, &text}, {htmlFormat, &html}};
    std::vector<xcb_atom_t> offered {targets, utf8, htmlFormat};
    for (int format = 1; format <= moreFormats; ++format) {
        const xcb_atom_t more = atom(("application/x-scrivlet-test-" + std::to_string(format)).c_str());
        formats.emplace(more, &text);
        offered.push_back(more);
    }

    // A time from the server for taking the clipboard: the stamp of a property change of our own.
    xcb_change_property(x, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(x);
    xcb_timestamp_t now = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (stamped)
            now = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (stamped)
            break;
    }
    xcb_set_selection_owner(x, window, clipboard, now);
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, clipboard), nullptr);
    const bool owns = owner && owner->owner == window;
    std::free(owner);
    if (!owns)
        return 1;
    std::puts("ready");
    std::fflush(stdout);

    std::vector<PiecewiseAnswer> piecewise;
    std::optional<Clock::time_point> firstAsked;
    while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            return 0;
        }
        if (type == XCB_SELECTION_REQUEST && !never) {
            const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            const Clock::time_point asked = Clock::now();
            if (!firstAsked)
                firstAsked = asked;
            const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
            if (request.target == targets) {
                sleepFor(listAfter);
                if (listInBytes) {
                    xcb_change_property(x, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 8,
                        std::uint32_t(offered.size() * sizeof(xcb_atom_t)), offered.data());
                } else {
                    xcb_change_property(x, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                        std::uint32_t(offered.size()), offered.data());
                }
                notify(request, property);
            } else if (const auto format = formats.find(request.target); format != formats.end()) {
                if (!firstDataWhen.empty()) {
                    std::fclose(std::fopen((firstDataWhen + ".asked").c_str(), "w"));
                    for (int waited = 0; waited < 60000 && !std::ifstream(firstDataWhen); waited += 10)
                        sleepFor(10);
                    firstDataWhen.clear();
                }
                sleepFor(request.target != utf8 && othersAfter >= 0 ? othersAfter : dataAfter);
                const std::string& data = *format->second;
                if (inOnePiece) {
                    // In the largest requests the server takes, one after another into the same
                    // property; each appended piece copies the whole value so far.
                    const std::size_t header = 64;
                    const std::size_t chunk = std::size_t(xcb_get_maximum_request_length(x)) * 4 - header;
                    for (std::size_t sent = 0; sent == 0 || sent < data.size(); sent += chunk) {
                        const std::size_t length = std::min(chunk, data.size() - sent);
                        xcb_change_property(x, sent == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND,
                            request.requestor, property, request.target, 8, std::uint32_t(length), data.data() + sent);
                    }
                    // Once the server holds all of it.
                    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
                    tellHandedOver(asked, *firstAsked);
                } else if (data.size() <= pieceSize) {
                    xcb_change_property(x, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                        std::uint32_t(data.size()), data.data());
                    tellHandedOver(asked, *firstAsked);
                } else {
                    // The requestor takes each piece by deleting the property; the next follows.
                    const std::uint32_t watched = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(x, request.requestor, XCB_CW_EVENT_MASK, &watched);
                    const std::uint32_t size = std::uint32_t(data.size());
                    xcb_change_property(
                        x, XCB_PROP_MODE_REPLACE, request.requestor, property, incremental, 32, 1, &size);
                    piecewise.push_back({request.requestor, property, request.target, data, 0, asked});
                }
                notify(request, property);
            } else {
                notify(request, XCB_ATOM_NONE);
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            for (auto answer = piecewise.begin(); answer != piecewise.end(); ++answer) {
                if (change->state != XCB_PROPERTY_DELETE || change->window != answer->requestor
                    || change->atom != answer->property)
                    continue;
                const std::size_t length = std::min(pieceSize, answer->data.size() - answer->sent);
                // The empty piece that ends the answer lets the requestor go on.
                if (length == 0)
                    tellHandedOver(answer->asked, *firstAsked);
                xcb_change_property(x, XCB_PROP_MODE_REPLACE, answer->requestor, answer->property, answer->type, 8,
                    std::uint32_t(length), answer->data.data() + answer->sent);
                xcb_flush(x);
                if (quitDuringPieces && answer->sent > 0) {
                    // Gone with the transfer half done, as an application that crashes.
                    xcb_disconnect(x);
                    std::_Exit(0);
                }
                answer->sent += length;
                if (length == 0)
                    piecewise.erase(answer);
                break;
            }
        }
        std::free(event);
    }
    return 0;
}
