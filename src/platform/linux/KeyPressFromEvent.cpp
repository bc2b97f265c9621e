/*
 * Translates a Qt key event into the application's stored form: a modifier mask, a key code and
 * the characters of the key. The key is named by X keysyms, gathered from up to three sources: the
 * keyboard mapping for the physical key, the event's native symbol, and Qt's own key for events
 * without native data. The first symbol with a stored key code supplies both code and characters.
 * If none has one, only the modifier mask is filled in.
 */
#include "platform/KeyPress.h"

#include "platform/StoredKeyCodes.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb_keysyms.h>

namespace scrivlet {
namespace {

using StoredKeyCodes::KeySymbol;

std::uint32_t modifierMask(Qt::KeyboardModifiers modifiers)
{
    // Modifiers not tested here, such as Qt::KeypadModifier, leave no trace in the mask.
    std::uint32_t mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= StoredKeyCodes::controlMask;
    if (modifiers & Qt::AltModifier)
        mask |= StoredKeyCodes::altMask;
    if (modifiers & Qt::ShiftModifier)
        mask |= StoredKeyCodes::shiftMask;
    if (modifiers & Qt::MetaModifier)
        mask |= StoredKeyCodes::superMask;
    return mask;
}

// The keysym in column 0 of the key's row of the current X keyboard mapping.
std::optional<KeySymbol> unshiftedSymbol(std::uint32_t xKeyCode)
{
    // X key codes fit in eight bits. Without the upper check the cast below would wrap a larger
    // value onto another key: 294 would become 38.
    if (xKeyCode == 0 || xKeyCode > 255)
        return std::nullopt;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Null when Qt runs on a platform other than X11; the caller then falls back to the event's
    // own symbols.
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    // The table is built for this one call and freed after the lookup, on every path that got one.
    // The connection belongs to Qt and must not be closed here.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return std::nullopt;
    const xcb_keysym_t symbol = xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(xKeyCode), 0);
    xcb_key_symbols_free(symbols);
    if (symbol == XCB_NO_SYMBOL)
        return std::nullopt;
    return symbol;
}

// Synthetic events (QTest) carry only Qt's key: the keysym of that key, unshifted.
std::optional<KeySymbol> symbolForQtKey(int key)
{
    // Must come before the printable range, which includes A to Z and would return the shifted,
    // upper-case symbol. Key_B gives 'b'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return KeySymbol(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return KeySymbol(key);
    // Function keys are numbered in sequence on both sides: F5 is 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return KeySymbol(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Return:
        return 0xff0d;
    // Qt::Key_Enter is the keypad's key, with a keysym of its own apart from Return.
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    default:
        return std::nullopt;
    }
}

// What a keysym of the table types: printable ASCII as itself, keypad keys as their character.
QString charactersOf(KeySymbol symbol)
{
    if (symbol >= 0x20 && symbol <= 0x7e)
        return QString(QChar(char16_t(symbol)));
    // The digits follow one another: 0xffb7 gives '0' + 7, the character "7".
    if (symbol >= 0xffb0 && symbol <= 0xffb9) // keypad 0…9
        return QString(QChar(char16_t('0' + symbol - 0xffb0)));
    switch (symbol) {
    case 0xffaa:
        return QStringLiteral("*");
    case 0xffab:
        return QStringLiteral("+");
    case 0xffad:
        return QStringLiteral("-");
    case 0xffae:
        return QStringLiteral(".");
    case 0xffaf:
        return QStringLiteral("/");
    case 0xffbd:
        return QStringLiteral("=");
    default:
        // Keys that type nothing visible here, such as arrows and function keys, have no
        // characters.
        return {};
    }
}

} // namespace

KeyPress keyPressFromEvent(const QKeyEvent& event)
{
    KeyPress press;
    press.modifierMask = modifierMask(event.modifiers());

    // Order matters: the unshifted symbol names the key whatever modifiers are held, while the
    // native symbol may already reflect Shift. Qt's key is used only when both native values are
    // 0.
    std::optional<KeySymbol> candidates[] = {
        unshiftedSymbol(event.nativeScanCode()),
        event.nativeVirtualKey() ? std::optional<KeySymbol>(event.nativeVirtualKey()) : std::nullopt,
        event.nativeScanCode() == 0 && event.nativeVirtualKey() == 0 ? symbolForQtKey(event.key()) : std::nullopt,
    };
    for (const std::optional<KeySymbol>& symbol : candidates) {
        if (!symbol)
            continue;
        // A symbol without a stored code doesn't end the search; the next candidate gets its turn.
        if (const std::optional<int> keyCode = StoredKeyCodes::keyCodeForKeySymbol(*symbol)) {
            press.keyCode = keyCode;
            // Letters are reported in lower case even if the symbol came shifted: 'Q' (0x51) +
            // 0x20 = 'q'. Shift remains visible in the mask.
            press.characters = charactersOf(*symbol >= 'A' && *symbol <= 'Z' ? *symbol + ('a' - 'A') : *symbol);
            break;
        }
    }
    return press;
}

} // namespace scrivlet
