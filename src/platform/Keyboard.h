#pragma once

#include <QList>
#include <QObject>

#include <cstdint>

namespace scrivlet {

// A key of the running keyboard, as the display server numbers it (an X key code on X11). Not to
// be confused with the stored key codes of shortcuts, which are fixed (StoredKeyCodes.h).
using NativeKey = std::uint32_t;

// The modifier keys a synthetic key stroke can hold down.
enum class KeyModifier : std::uint8_t { Control = 1, Shift = 2, Alt = 4, Super = 8 };
using KeyModifiers = std::uint8_t; // a set of KeyModifier bits

constexpr KeyModifiers operator|(KeyModifier first, KeyModifier second)
{
    return KeyModifiers(std::uint8_t(first) | std::uint8_t(second));
}

// What became of a stroke meant for one window only.
enum class StrokeResult : std::uint8_t {
    Sent,
    // Another window had the keyboard: nothing was sent.
    KeyboardElsewhere,
    // The stroke's key or one of its modifier keys was down: nothing was sent. The display
    // server drops the press of a key that is already down, so the window would have had the
    // stroke without that key (Control and the release of C, no C).
    KeyDown,
};

// The keyboard as the fix pipeline drives it: which keys are still down, and synthetic key strokes
// that reach the window in front as if typed.
//
// Synthetic strokes go to whichever window has the keyboard. While a global shortcut's key is
// still held, its grab is active and sends every key back to us, so callers wait until
// `isAnyHeld` is false before posting (see GlobalShortcuts::lastPressedKey).
class Keyboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether Shift, Control, Alt or Super, or any of `keys`, is down on any keyboard. Lock keys
    // (Caps Lock, Num Lock, Scroll Lock) do not count.
    virtual bool isAnyHeld(const QList<NativeKey>& keys) = 0;

    // The key that types `letter` (lower case, or a space) in the current layout with no modifier
    // held, or `fallback` when no key does. A layout switch is followed once the event loop has
    // seen the display server announce it.
    virtual NativeKey keyForLetter(char32_t letter, NativeKey fallback) = 0;
    // The Backspace key of the current layout, or `fallback` when it has none.
    virtual NativeKey backSpaceKey(NativeKey fallback) = 0;

    // Presses the held modifiers in KeyModifier order, then `key`, then releases `key` and the
    // modifiers in reverse order, back to back. Strokes that cannot be made are skipped.
    virtual void postKey(NativeKey key, KeyModifiers modifiers) = 0;
    // `postKey`, but only while the keyboard is in `window` (a top-level window, an X window id),
    // on it or on a window inside it, and none of the keys the stroke presses is down: checked
    // with every other program held off, so that neither the keyboard nor the keys (another
    // program's typing) can change between the check and the stroke. Otherwise nothing is sent,
    // and the answer says why.
    virtual StrokeResult postKeyTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers) = 0;

    // While on, `keyReleased` tells of keys let go on any keyboard, so that a wait for a release
    // can end at once rather than at its next check. Off otherwise: nobody needs to hear of the
    // user's typing. Calls nest; a keyboard that cannot tell never emits.
    virtual void watchReleases(bool on) = 0;

signals:
    void keyReleased();
};

// The keys at the US positions of C, V, A and Z, the space bar and Backspace (X key codes under
// evdev): the fallbacks when no key of the current layout types the letter.
namespace UsKeyPositions {
inline constexpr NativeKey c = 54;
inline constexpr NativeKey v = 55;
inline constexpr NativeKey a = 38;
inline constexpr NativeKey z = 52;
inline constexpr NativeKey space = 65;
inline constexpr NativeKey backSpace = 22;
} // namespace UsKeyPositions

} // namespace scrivlet
