/*
 * Translates stored shortcuts to X11 and back. Key codes go through one table, searched by code in
 * one direction and by keysym in the other, so an entry added there serves both. Modifier masks
 * are mapped bit by bit by two functions that mirror each other and must be changed together.
 * Nothing here holds state that changes.
 */
#include "platform/StoredKeyCodes.h"

#include <array>

namespace scrivlet::StoredKeyCodes {
namespace {

// One key of the table. Codes and keysyms each occur once; the searches stop at the first match,
// so a repeated one would hide the later entry. The order of entries has no other effect.
struct KeyEntry
{
    int keyCode;
    KeySymbol symbol;
};

// X modifier bits (X11/X.h).
constexpr std::uint16_t xShift = 1 << 0;
// Bit 1, left out here, is X's Lock modifier (Caps Lock).
constexpr std::uint16_t xControl = 1 << 2;
constexpr std::uint16_t xMod1 = 1 << 3;
constexpr std::uint16_t xMod4 = 1 << 6;

// US-layout key positions with the keysym each one types without Shift.
constexpr std::array keyTable {
    KeyEntry {0x00, 'a'},
    KeyEntry {0x01, 's'},
    KeyEntry {0x02, 'd'},
    KeyEntry {0x03, 'f'},
    KeyEntry {0x04, 'h'},
    KeyEntry {0x05, 'g'},
    KeyEntry {0x06, 'z'},
    KeyEntry {0x07, 'x'},
    KeyEntry {0x08, 'c'},
    KeyEntry {0x09, 'v'},
    KeyEntry {0x0B, 'b'},
    KeyEntry {0x0C, 'q'},
    KeyEntry {0x0D, 'w'},
    KeyEntry {0x0E, 'e'},
    KeyEntry {0x0F, 'r'},
    KeyEntry {0x10, 'y'},
    KeyEntry {0x11, 't'},
    KeyEntry {0x12, '1'},
    KeyEntry {0x13, '2'},
    KeyEntry {0x14, '3'},
    KeyEntry {0x15, '4'},
    KeyEntry {0x16, '6'},
    KeyEntry {0x17, '5'},
    KeyEntry {0x18, '='},
    KeyEntry {0x19, '9'},
    KeyEntry {0x1A, '7'},
    KeyEntry {0x1B, '-'},
    KeyEntry {0x1C, '8'},
    KeyEntry {0x1D, '0'},
    KeyEntry {0x1E, ']'},
    KeyEntry {0x1F, 'o'},
    KeyEntry {0x20, 'u'},
    KeyEntry {0x21, '['},
    KeyEntry {0x22, 'i'},
    KeyEntry {0x23, 'p'},
    KeyEntry {0x24, 0xff0d},
    KeyEntry {0x25, 'l'},
    KeyEntry {0x26, 'j'},
    KeyEntry {0x27, '\''},
    KeyEntry {0x28, 'k'},
    KeyEntry {0x29, ';'},
    KeyEntry {0x2A, '\\'},
    KeyEntry {0x2B, ','},
    KeyEntry {0x2C, '/'},
    KeyEntry {0x2D, 'n'},
    KeyEntry {0x2E, 'm'},
    KeyEntry {0x2F, '.'},
    KeyEntry {0x30, 0xff09},
    KeyEntry {0x31, ' '},
    KeyEntry {0x32, '`'},
    KeyEntry {0x33, 0xff08},
    KeyEntry {0x35, 0xff1b},
    // keypad
    KeyEntry {0x41, 0xffae},
    KeyEntry {0x43, 0xffaa},
    KeyEntry {0x45, 0xffab},
    KeyEntry {0x47, 0xff0b},
    KeyEntry {0x4B, 0xffaf},
    KeyEntry {0x4C, 0xff8d},
    KeyEntry {0x4E, 0xffad},
    KeyEntry {0x51, 0xffbd},
    KeyEntry {0x52, 0xffb0},
    KeyEntry {0x53, 0xffb1},
    KeyEntry {0x54, 0xffb2},
    KeyEntry {0x55, 0xffb3},
    KeyEntry {0x56, 0xffb4},
    KeyEntry {0x57, 0xffb5},
    KeyEntry {0x58, 0xffb6},
    KeyEntry {0x59, 0xffb7},
    KeyEntry {0x5B, 0xffb8},
    KeyEntry {0x5C, 0xffb9},
    // function keys F1…F20 (XK_F1 is 0xffbe, the rest follow in order)
    KeyEntry {0x7A, 0xffbe},
    KeyEntry {0x78, 0xffbf},
    KeyEntry {0x63, 0xffc0},
    KeyEntry {0x76, 0xffc1},
    KeyEntry {0x60, 0xffc2},
    KeyEntry {0x61, 0xffc3},
    KeyEntry {0x62, 0xffc4},
    KeyEntry {0x64, 0xffc5},
    KeyEntry {0x65, 0xffc6},
    KeyEntry {0x6D, 0xffc7},
    KeyEntry {0x67, 0xffc8},
    KeyEntry {0x6F, 0xffc9},
    KeyEntry {0x69, 0xffca},
    KeyEntry {0x6B, 0xffcb},
    KeyEntry {0x71, 0xffcc},
    KeyEntry {0x6A, 0xffcd},
    KeyEntry {0x40, 0xffce},
    KeyEntry {0x4F, 0xffcf},
    KeyEntry {0x50, 0xffd0},
    KeyEntry {0x5A, 0xffd1},
    // navigation
    KeyEntry {0x72, 0xff6a},
    KeyEntry {0x73, 0xff50},
    KeyEntry {0x74, 0xff55},
    KeyEntry {0x75, 0xffff},
    KeyEntry {0x77, 0xff57},
    KeyEntry {0x79, 0xff56},
    KeyEntry {0x7B, 0xff51},
    KeyEntry {0x7C, 0xff53},
    KeyEntry {0x7D, 0xff54},
    KeyEntry {0x7E, 0xff52},
};

} // namespace

// The code is compared, not used as an index, because the table has gaps (no 0x0A or 0x34) and
// isn't sorted; negative or unknown codes simply find nothing.
std::optional<KeySymbol> keySymbolForKeyCode(int keyCode)
{
    for (const KeyEntry& entry : keyTable) {
        if (entry.keyCode == keyCode)
            return entry.symbol;
    }
    return std::nullopt;
}

// Code 0 is a real answer (the A key), so callers must test whether there is a value, not whether
// it is zero.
std::optional<int> keyCodeForKeySymbol(KeySymbol symbol)
{
    // Capitals become small letters first, since the table has only those: 'G' (0x47) becomes 'g'
    // (0x67) and gives 0x05. Other shifted symbols aren't folded, so '!' finds nothing.
    if (symbol >= 'A' && symbol <= 'Z')
        symbol += 'a' - 'A';
    for (const KeyEntry& entry : keyTable) {
        if (entry.symbol == symbol)
            return entry.keyCode;
    }
    return std::nullopt;
}

// Bits outside the four masks are dropped. Super with Shift, 0x300, gives 0x40 | 0x01 = 0x41.
std::uint16_t xModifiersForMask(std::uint32_t storedMask)
{
    std::uint16_t state = 0;
    if (storedMask & controlMask)
        state |= xControl;
    if (storedMask & altMask)
        state |= xMod1;
    if (storedMask & shiftMask)
        state |= xShift;
    if (storedMask & superMask)
        state |= xMod4;
    return state;
}

// Only the four known bits are copied, which is how lock keys fall away: state 0x16 (Lock, Control
// and Mod2) gives 0x1000, the same as Control alone.
std::uint32_t maskForXModifiers(std::uint16_t xState)
{
    std::uint32_t mask = 0;
    if (xState & xControl)
        mask |= controlMask;
    if (xState & xMod1)
        mask |= altMask;
    if (xState & xShift)
        mask |= shiftMask;
    if (xState & xMod4)
        mask |= superMask;
    return mask;
}

} // namespace scrivlet::StoredKeyCodes
