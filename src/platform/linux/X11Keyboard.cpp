#include "platform/linux/X11Keyboard.h"

#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"

#include <QSocketNotifier>

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace scrivlet {
namespace {

// The modifiers a stroke can hold, in pressing order, with the keysym of the left-hand key.
struct ModifierKey
{
    KeyModifier modifier;
    std::uint32_t keysym;
};
constexpr std::array modifierKeys {
    ModifierKey {KeyModifier::Control, 0xffe3}, // Control_L
    ModifierKey {KeyModifier::Shift, 0xffe1}, // Shift_L
    ModifierKey {KeyModifier::Alt, 0xffe9}, // Alt_L
    ModifierKey {KeyModifier::Super, 0xffeb}, // Super_L
};

// X modifier indices that count as held modifiers: Shift, Control, Mod1 (Alt), Mod4 (Super).
constexpr std::array heldModifierIndices {0, 2, 3, 6};

// The keys down now on any keyboard, one bit a key; none when the server does not answer.
using KeyMap = std::array<std::uint8_t, 32>;
std::optional<KeyMap> keysDown(xcb_connection_t* x)
{
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(x, xcb_query_keymap(x), nullptr);
    if (!reply)
        return std::nullopt;
    KeyMap keys;
    std::copy(std::begin(reply->keys), std::end(reply->keys), keys.begin());
    std::free(reply);
    return keys;
}

bool isDown(const KeyMap& keymap, NativeKey key)
{
    return key < 256 && (keymap[key / 8] & (1u << (key % 8)));
}

// The keys a stroke holding `modifiers` presses for them, in pressing order.
QList<NativeKey> modifierKeysOf(KeyModifiers modifiers)
{
    const XKeyboardMapping& mapping = XKeyboardMapping::cached();
    QList<NativeKey> keys;
    for (const ModifierKey& modifierKey : modifierKeys) {
        if (!(modifiers & std::uint8_t(modifierKey.modifier)))
            continue;
        if (const std::optional<NativeKey> modifier = mapping.keyFor(modifierKey.keysym))
            keys.append(*modifier);
    }
    return keys;
}

void fakeKey(xcb_connection_t* x, std::uint8_t type, NativeKey key)
{
    xcb_test_fake_input(x, type, std::uint8_t(key), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
}

} // namespace

class X11Keyboard::ReleaseWatch
{
public:
    explicit ReleaseWatch(X11Keyboard* keyboard)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(m_connection, &xcb_input_id);
        if (!input || !input->present)
            return;
        xcb_input_xi_query_version_reply_t* version
            = xcb_input_xi_query_version_reply(m_connection, xcb_input_xi_query_version(m_connection, 2, 2), nullptr);
        // Raw events reach root listeners during grabs from version 2.1 on.
        const bool recent = version && (version->major_version > 2 || version->minor_version >= 1);
        std::free(version);
        if (!recent)
            return;
        m_inputOpcode = input->major_opcode;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, keyboard, [this, keyboard] {
            bool released = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
                released = released
                    || ((event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == m_inputOpcode
                        && generic->event_type == XCB_INPUT_RAW_KEY_RELEASE);
                std::free(event);
            }
            if (released)
                emit keyboard->keyReleased();
        });
    }

    ~ReleaseWatch()
    {
        m_notifier.reset();
        xcb_disconnect(m_connection);
    }

    void select(bool on)
    {
        if (!m_notifier)
            return;
        struct
        {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE) : 0u};
        xcb_input_xi_select_events(m_connection, m_root, 1, &mask.head);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection = nullptr;
    std::uint8_t m_inputOpcode = 0;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

X11Keyboard::X11Keyboard() = default;
X11Keyboard::~X11Keyboard() = default;

void X11Keyboard::watchReleases(bool on)
{
    m_releaseWatchers += on ? 1 : -1;
    if (on && m_releaseWatchers != 1)
        return;
    if (!on && m_releaseWatchers != 0)
        return;
    if (!XcbConnection::connection())
        return;
    if (!m_releaseWatch)
        m_releaseWatch = std::make_unique<ReleaseWatch>(this);
    m_releaseWatch->select(on);
}

bool X11Keyboard::isAnyHeld(const QList<NativeKey>& keys)
{
    xcb_connection_t* x = XcbConnection::connection();
    if (!x)
        return false;
    const XKeyboardMapping& mapping = XKeyboardMapping::cached();
    const std::optional<KeyMap> keymap = keysDown(x);
    if (!keymap)
        return false;
    bool held = false;
    for (NativeKey key : keys)
        held = held || isDown(*keymap, key);
    for (int modifierIndex : heldModifierIndices) {
        for (NativeKey key : mapping.keysOfModifier(modifierIndex))
            held = held || isDown(*keymap, key);
    }
    return held;
}

NativeKey X11Keyboard::keyForLetter(char32_t letter, NativeKey fallback)
{
    // Latin-1 letters have keysyms equal to their code points.
    if (letter > 0xff)
        return fallback;
    return XKeyboardMapping::cached().keyFor(std::uint32_t(letter)).value_or(fallback);
}

NativeKey X11Keyboard::backSpaceKey(NativeKey fallback)
{
    constexpr std::uint32_t backSpace = 0xff08;
    return XKeyboardMapping::cached().keyFor(backSpace).value_or(fallback);
}

void X11Keyboard::postKey(NativeKey key, KeyModifiers modifiers)
{
    xcb_connection_t* x = XcbConnection::connection();
    if (!x || key == 0 || key > 255)
        return;
    const QList<NativeKey> held = modifierKeysOf(modifiers);
    for (NativeKey modifier : held)
        fakeKey(x, XCB_KEY_PRESS, modifier);
    fakeKey(x, XCB_KEY_PRESS, key);
    fakeKey(x, XCB_KEY_RELEASE, key);
    for (auto modifier = held.crbegin(); modifier != held.crend(); ++modifier)
        fakeKey(x, XCB_KEY_RELEASE, *modifier);
    // Sent now, not whenever the connection next flushes. The server handles them in order with
    // our other requests, so no round trip is spent on waiting for it: the app in front answers
    // in its own time anyway, and our event loop must stay free to serve a paste.
    xcb_flush(x);
}

StrokeResult X11Keyboard::postKeyTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers)
{
    // The strokes follow the checks in the server's order of our requests, with no other
    // program's request (a window manager's change of focus, a click's, another program's
    // synthetic key) in between.
    XcbConnection::grabServer();
    StrokeResult result = StrokeResult::KeyboardElsewhere;
    if (XcbConnection::focusIsIn(xcb_window_t(window))) {
        result = StrokeResult::Sent;
        QList<NativeKey> pressed = modifierKeysOf(modifiers);
        pressed.append(key);
        if (const std::optional<KeyMap> keymap = keysDown(XcbConnection::connection())) {
            for (NativeKey down : pressed) {
                if (isDown(*keymap, down))
                    result = StrokeResult::KeyDown;
            }
        }
    }
    if (result == StrokeResult::Sent)
        postKey(key, modifiers);
    XcbConnection::ungrabServer();
    return result;
}

} // namespace scrivlet
