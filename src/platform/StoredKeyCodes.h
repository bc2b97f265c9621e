#pragma once

#include <cstdint>
#include <optional>

namespace scrivlet {

// Shortcuts are stored as fixed key codes (one number for each key of a US keyboard, 0x00 'a',
// 0x24 Return) and modifier masks (Super 0x100, Shift 0x200, Alt 0x800, Ctrl 0x1000), whatever the
// keyboard's layout. These fixed tables translate them to X11 and back.
namespace StoredKeyCodes {

using KeySymbol = std::uint32_t; // an X keysym

inline constexpr std::uint32_t superMask = 0x100;
inline constexpr std::uint32_t shiftMask = 0x200;
inline constexpr std::uint32_t altMask = 0x800;
inline constexpr std::uint32_t controlMask = 0x1000;
inline constexpr std::uint32_t allModifiersMask = superMask | shiftMask | altMask | controlMask;

// The unshifted keysym of a stored key code ('a' for 0x00, Return for 0x24), or none for a code
// the table does not know.
std::optional<KeySymbol> keySymbolForKeyCode(int keyCode);

// The stored key code of an unshifted keysym; letters match in either case. None when no key of
// the table types it.
std::optional<int> keyCodeForKeySymbol(KeySymbol symbol);

// Stored modifier mask → X modifier mask: Ctrl Control, Alt Mod1, Shift Shift, Super Mod4.
std::uint16_t xModifiersForMask(std::uint32_t storedMask);

// X modifier state → stored mask; lock keys (Caps Lock, Num Lock, Scroll Lock) are ignored.
std::uint32_t maskForXModifiers(std::uint16_t xState);

} // namespace StoredKeyCodes
} // namespace scrivlet
