#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace scrivlet {

// A key press in the stored shortcut form (see StoredKeyCodes.h): which key, which modifiers, and
// what the key types with no modifier held. The shortcut recorder turns one into a KeyCombo.
struct KeyPress
{
    // The stored key code; none when the key is not one the stored form knows (a modifier key on
    // its own, a key that only other layouts have).
    std::optional<int> keyCode;
    // Ctrl, Alt, Shift and Super as the stored mask; lock keys are left out.
    std::uint32_t modifierMask = 0;
    // What the key types unshifted ("g" for G, "1" for the 1 key whatever Shift does); empty for keys
    // that type nothing.
    QString characters;

    bool operator==(const KeyPress&) const = default;
};

// Reads a Qt key event. On X the key's unshifted keysym comes from the current keyboard mapping
// (the event's keysym already has Shift applied: "exclam" for Shift+1); without X, or for keys
// the unshifted keysym does not name in the table (keypad digits with Num Lock), the event's own
// keysym is used, and for synthetic events without native codes Qt's key.
KeyPress keyPressFromEvent(const QKeyEvent& event);

} // namespace scrivlet
