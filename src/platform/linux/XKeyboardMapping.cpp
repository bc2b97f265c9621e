/*
 * Holds a copy of the X server's table of key symbols and its table of modifier keys, and looks up
 * symbols, keys and modifier masks in them. current() fetches a fresh copy, while cached() keeps
 * one until an event filter sees the server announce a change, and then fetches again on the next
 * call. Both tables are flat arrays, read at row times row width plus column. modifierMaskOf()
 * joins them, going from symbol to key to modifier.
 */
#include "platform/linux/XKeyboardMapping.h"

#include "platform/linux/XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <cstdlib>

namespace scrivlet {
namespace {

// Forgets the cached mapping whenever the server announces that it changed.
class MappingChangeWatch final : public QAbstractNativeEventFilter
{
public:
    // Empty before the first use and after a change; cached() fills it again.
    std::optional<XKeyboardMapping> mapping;

    MappingChangeWatch()
        : m_xkbEventType(XcbConnection::firstEventOf("XKEYBOARD"))
    {
        // Needs the application object, so cached() makes sure there is one before it builds the
        // watch.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // Only a message of this type may be cast to an xcb event below.
        if (eventType != "xcb_generic_event_t")
            return false;
        if (XKeyboardMapping::announcesChange(*static_cast<const xcb_generic_event_t*>(message), m_xkbEventType))
            mapping.reset();
        // Lets the event travel on, since Qt follows keyboard changes too.
        return false;
    }

private:
    std::uint8_t m_xkbEventType;
};

std::uint32_t lowerCaseLatin(std::uint32_t keysym)
{
    // Latin capitals have their ASCII codes as keysyms: 'Q' (0x51) becomes 'q' (0x71), and keysyms
    // outside A to Z stay as they are.
    return keysym >= 'A' && keysym <= 'Z' ? keysym + ('a' - 'A') : keysym;
}

} // namespace

bool XKeyboardMapping::announcesChange(const xcb_generic_event_t& event, std::uint8_t xkbFirstEvent)
{
    // The top bit only tells that a client sent the event, so it is masked off before comparing.
    const std::uint8_t type = event.response_type & 0x7f;
    // New pointer buttons change neither table, so they leave the cache alone.
    if (type == XCB_MAPPING_NOTIFY)
        return reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request != XCB_MAPPING_POINTER;
    // The second byte is the XKB event's own type: 0 new keyboard, 1 map change.
    return xkbFirstEvent != 0 && type == xkbFirstEvent && (event.pad0 == 0 || event.pad0 == 1);
}

XKeyboardMapping XKeyboardMapping::current(bool keySymbols)
{
    XKeyboardMapping mapping;
    xcb_connection_t* x = XcbConnection::connection();
    if (!x)
        return mapping;
    const xcb_setup_t* setup = xcb_get_setup(x);
    // Keycodes start at 8 or above in X, so the widest range, 8 to 255, gives 248 and fits in
    // eight bits.
    const std::uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    // Sent before waiting for the key symbols, so both answers can come in one round trip.
    const auto modifiersCookie = xcb_get_modifier_mapping(x);
    if (keySymbols) {
        xcb_get_keyboard_mapping_reply_t* keys
            = xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, setup->min_keycode, count), nullptr);
        if (keys) {
            mapping.m_firstKey = setup->min_keycode;
            mapping.m_symbolsPerKey = keys->keysyms_per_keycode;
            const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(keys);
            // Copied out because the symbols lie inside the reply, which is freed next.
            mapping.m_symbols.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(keys));
            std::free(keys);
        }
    }
    if (xcb_get_modifier_mapping_reply_t* modifiers = xcb_get_modifier_mapping_reply(x, modifiersCookie, nullptr)) {
        mapping.m_keysPerModifier = modifiers->keycodes_per_modifier;
        const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(modifiers);
        mapping.m_modifierKeys.assign(keys, keys + xcb_get_modifier_mapping_keycodes_length(modifiers));
        std::free(modifiers);
    }
    return mapping;
}

const XKeyboardMapping& XKeyboardMapping::cached()
{
    static const XKeyboardMapping none;
    // Tested ahead of the static watch, which is built only once: a call made too early gets the
    // empty mapping, and a later one can still set up the cache.
    if (!QCoreApplication::instance() || !XcbConnection::connection())
        return none;
    static MappingChangeWatch watch;
    if (!watch.mapping)
        watch.mapping = current();
    // Refers into the cache, so it must not be kept across event handling, where a mapping change
    // destroys it.
    return *watch.mapping;
}

std::uint32_t XKeyboardMapping::symbolAt(NativeKey key, int column) const
{
    // With 7 symbols per key and a first key of 8, column 1 of key 24 is at (24 - 8) * 7 + 1 =
    // 113. Past the end the answer is 0, no symbol.
    const std::size_t index = std::size_t(key - m_firstKey) * m_symbolsPerKey + column;
    return index < m_symbols.size() ? m_symbols[index] : 0;
}

std::uint32_t XKeyboardMapping::keysymOf(NativeKey key, bool shifted) const
{
    if (m_symbolsPerKey == 0 || key < m_firstKey)
        return 0;
    const std::uint32_t plain = symbolAt(key, 0);
    const std::uint32_t upper = m_symbolsPerKey > 1 ? symbolAt(key, 1) : 0;
    // A key with one symbol types its letter's capital when shifted (the X rule for one column).
    if (shifted)
        return upper != 0 ? upper : plain;
    return plain;
}

std::optional<NativeKey> XKeyboardMapping::keyFor(std::uint32_t keysym) const
{
    if (m_symbolsPerKey == 0 || keysym == 0)
        return std::nullopt;
    keysym = lowerCaseLatin(keysym);
    const NativeKey keyCount = NativeKey(m_symbols.size() / m_symbolsPerKey);
    // The first group's two levels are what applications read shortcuts from; other groups only
    // when the first has no such key.
    for (const auto& [firstColumn, lastColumn] : {std::pair {0, 2}, std::pair {2, m_symbolsPerKey}}) {
        // With 7 columns the first pass reads 0 and 1, the second 2 to 6; with one column the
        // second pass is empty. Within a pass the lowest keycode wins.
        for (NativeKey offset = 0; offset < keyCount; ++offset) {
            for (int column = firstColumn; column < std::min(lastColumn, m_symbolsPerKey); ++column) {
                if (lowerCaseLatin(symbolAt(m_firstKey + offset, column)) == keysym)
                    return m_firstKey + offset;
            }
        }
    }
    return std::nullopt;
}

QList<NativeKey> XKeyboardMapping::keysOfModifier(int modifierIndex) const
{
    QList<NativeKey> keys;
    for (int slot = 0; slot < m_keysPerModifier; ++slot) {
        const std::size_t index = std::size_t(modifierIndex) * m_keysPerModifier + slot;
        // Unused slots hold 0, which is no keycode.
        if (index < m_modifierKeys.size() && m_modifierKeys[index] != 0)
            keys.append(m_modifierKeys[index]);
    }
    return keys;
}

std::uint16_t XKeyboardMapping::modifierMaskOf(std::uint32_t keysym) const
{
    const std::optional<NativeKey> key = keyFor(keysym);
    if (!key)
        return 0;
    // The rows stand in the order of the mask bits, Shift, Lock, Control, then Mod1 to Mod5: a key
    // in row 2 gives 1 << 2 = 4, Control.
    for (int modifierIndex = 0; modifierIndex < 8; ++modifierIndex) {
        if (keysOfModifier(modifierIndex).contains(*key))
            return std::uint16_t(1u << modifierIndex);
    }
    return 0;
}

} // namespace scrivlet
