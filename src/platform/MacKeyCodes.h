#pragma once

#include <cstdint>
#include <optional>

namespace scrivlet {

// Shortcuts are stored as fixed key codes (the positions of a US keyboard's keys, numbered as
// Apple's keyboards number them) and modifier masks (⌘ 0x100, ⇧ 0x200, ⌥ 0x800, ⌃ 0x1000), so stored
// settings stay the same on every platform. These fixed tables translate them to X11 and back.
namespace MacKeyCodes {

using KeySymbol = std::uint32_t; // an X keysym

inline constexpr std::uint32_t commandMask = 0x100;
inline constexpr std::uint32_t shiftMask = 0x200;
inline constexpr std::uint32_t optionMask = 0x800;
inline constexpr std::uint32_t controlMask = 0x1000;
inline constexpr std::uint32_t allModifiersMask = commandMask | shiftMask | optionMask | controlMask;

// The unshifted keysym of a stored key code ('a' for 0x00, Return for 0x24), or none for a code
// the table does not know.
std::optional<KeySymbol> keySymbolForKeyCode(int keyCode);

// The stored key code of an unshifted keysym; letters match in either case. None when no key of
// the table types it.
std::optional<int> keyCodeForKeySymbol(KeySymbol symbol);

// Stored modifier mask → X modifier mask: ⌃ Control, ⌥ Mod1 (Alt), ⇧ Shift, ⌘ Mod4 (Super).
std::uint16_t xModifiersForMask(std::uint32_t carbonMask);

// X modifier state → stored mask; lock keys (Caps Lock, Num Lock, Scroll Lock) are ignored.
std::uint32_t maskForXModifiers(std::uint16_t xState);

} // namespace MacKeyCodes
} // namespace scrivlet
