#pragma once

#include "platform/Keyboard.h"

#include <xcb/xcb.h>

#include <QList>

#include <cstdint>
#include <optional>
#include <vector>

namespace scrivlet {

// The X server's key map: which key types which keysym, and which keys act as which modifier.
class XKeyboardMapping
{
public:
    // The server's mapping now, read in one round trip; an empty mapping without an X connection.
    // Without `keySymbols` only the modifier map is read (the keysym table is the larger part).
    static XKeyboardMapping current(bool keySymbols = true);
    // The mapping as last read, read again once the server has announced a change (a layout
    // switch, a new keyboard) and the event loop has seen it. Synthetic strokes are timed to the
    // user's key release, and a round trip for the map would sit between the two.
    static const XKeyboardMapping& cached();

    // Whether `event` announces a change of the key map: the core MappingNotify (keyboard or
    // modifiers), or the XKB extension's new-keyboard or map notification, which is all a client
    // that selected XKB events (Qt does, on its connection) gets for a layout switch.
    // `xkbFirstEvent` is the extension's first event number (XcbConnection::firstEventOf).
    static bool announcesChange(const xcb_generic_event_t& event, std::uint8_t xkbFirstEvent);

    // The key that types `keysym` in the first group (plain or shifted), else in any group.
    // Letters match in either case.
    std::optional<NativeKey> keyFor(std::uint32_t keysym) const;

    // The keysym `key` types in the first group, plain or shifted; 0 when it types none.
    std::uint32_t keysymOf(NativeKey key, bool shifted) const;

    // X modifier indices (Shift 0, Lock 1, Control 2, Mod1 3 … Mod5 7).
    QList<NativeKey> keysOfModifier(int modifierIndex) const;
    // The modifier mask bit that the key typing `keysym` sets (Num Lock is usually Mod2), or 0.
    std::uint16_t modifierMaskOf(std::uint32_t keysym) const;

private:
    std::uint32_t symbolAt(NativeKey key, int column) const;

    NativeKey m_firstKey = 0;
    int m_symbolsPerKey = 0;
    std::vector<std::uint32_t> m_symbols;
    int m_keysPerModifier = 0;
    std::vector<std::uint8_t> m_modifierKeys;
};

} // namespace scrivlet
