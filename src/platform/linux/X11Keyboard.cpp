#include "platform/linux/X11Keyboard.h"

#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"

#include <xcb/xtest.h>

#include <array>
#include <cstdlib>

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

bool isDown(const std::uint8_t* keymap, NativeKey key)
{
    return key < 256 && (keymap[key / 8] & (1u << (key % 8)));
}

void fakeKey(xcb_connection_t* x, std::uint8_t type, NativeKey key)
{
    xcb_test_fake_input(x, type, std::uint8_t(key), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
}

} // namespace

bool X11Keyboard::isAnyHeld(const QList<NativeKey>& keys)
{
    xcb_connection_t* x = XcbConnection::connection();
    if (!x)
        return false;
    const auto keymapCookie = xcb_query_keymap(x);
    const XKeyboardMapping mapping = XKeyboardMapping::current(false);
    xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(x, keymapCookie, nullptr);
    if (!keymap)
        return false;
    bool held = false;
    for (NativeKey key : keys)
        held = held || isDown(keymap->keys, key);
    for (int modifierIndex : heldModifierIndices) {
        for (NativeKey key : mapping.keysOfModifier(modifierIndex))
            held = held || isDown(keymap->keys, key);
    }
    std::free(keymap);
    return held;
}

NativeKey X11Keyboard::keyForLetter(char32_t letter, NativeKey fallback)
{
    // Latin-1 letters have keysyms equal to their code points.
    if (letter > 0xff)
        return fallback;
    return XKeyboardMapping::current().keyFor(std::uint32_t(letter)).value_or(fallback);
}

void X11Keyboard::postKey(NativeKey key, KeyModifiers modifiers)
{
    xcb_connection_t* x = XcbConnection::connection();
    if (!x || key == 0 || key > 255)
        return;
    const XKeyboardMapping mapping = XKeyboardMapping::current();
    QList<NativeKey> held;
    for (const ModifierKey& modifierKey : modifierKeys) {
        if (!(modifiers & std::uint8_t(modifierKey.modifier)))
            continue;
        if (const std::optional<NativeKey> modifier = mapping.keyFor(modifierKey.keysym))
            held.append(*modifier);
    }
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

} // namespace scrivlet
