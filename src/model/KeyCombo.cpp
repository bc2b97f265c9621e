/*
 * Turns key presses and stored JSON into shortcut values and renders those values as text, spoken
 * words or a Qt menu sequence. A press enters through fromEvent, is checked in fromKeyPress and
 * gets its label from labelForKey; a stored value enters through fromJson and keeps the label it
 * was saved with. The rendering methods draw on one constant modifier table, so they agree on the
 * order of the modifiers. Nothing here holds mutable state.
 */
#include "model/KeyCombo.h"

#include "platform/KeyPress.h"
#include "platform/StoredKeyCodes.h"

#include <QHashFunctions>

#include <array>

namespace scrivlet {
namespace {

struct ModifierWord
{
    std::uint32_t mask;
    const char* shown;
    const char* spoken;
    Qt::KeyboardModifier menuModifier;
};

// Display order.
constexpr std::array modifierWords {
    ModifierWord {StoredKeyCodes::controlMask, "Ctrl", "Control", Qt::ControlModifier},
    ModifierWord {StoredKeyCodes::altMask, "Alt", "Alt", Qt::AltModifier},
    ModifierWord {StoredKeyCodes::shiftMask, "Shift", "Shift", Qt::ShiftModifier},
    ModifierWord {StoredKeyCodes::superMask, "Super", "Super", Qt::MetaModifier},
};

// F1 … F20 in order.
constexpr std::array<std::uint32_t, 20> functionKeyCodes {
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

struct NamedKey
{
    std::uint32_t keyCode;
    const char16_t* label;
};

// labelForKey scans this table after the function keys. A code listed here gets its label whatever
// characters the press carries, so Space is not lost to trimming.
constexpr std::array namedKeys {
    NamedKey {36, u"↩"},
    NamedKey {48, u"⇥"},
    NamedKey {49, u"Space"},
    NamedKey {51, u"⌫"},
    NamedKey {53, u"⎋"},
    NamedKey {115, u"↖"},
    NamedKey {116, u"⇞"},
    NamedKey {117, u"⌦"},
    NamedKey {119, u"↘"},
    NamedKey {121, u"⇟"},
    NamedKey {123, u"←"},
    NamedKey {124, u"→"},
    NamedKey {125, u"↓"},
    NamedKey {126, u"↑"},
};

// Position 1…20 of a function key, or none.
std::optional<int> functionKeyNumber(std::uint32_t keyCode)
{
    // The index gives the number: code 96 sits at index 4, so it is F5. Reordering the table would
    // rename keys.
    for (size_t index = 0; index < functionKeyCodes.size(); ++index) {
        if (functionKeyCodes[index] == keyCode)
            return int(index) + 1;
    }
    return std::nullopt;
}

} // namespace

QStringList KeyCombo::modifierNames(std::uint32_t modifierMask)
{
    QStringList names;
    for (const ModifierWord& word : modifierWords) {
        if (modifierMask & word.mask)
            names.append(QString::fromLatin1(word.shown));
    }
    return names;
}

QString KeyCombo::modifierSymbols(std::uint32_t modifierMask)
{
    return modifierNames(modifierMask).join(QLatin1Char('+'));
}

QStringList KeyCombo::displayParts() const
{
    return modifierNames(modifierMask) << keyLabel;
}

QString KeyCombo::displayText() const
{
    return displayParts().join(QLatin1Char('+'));
}

QString KeyCombo::spokenDescription() const
{
    QStringList words;
    for (const ModifierWord& word : modifierWords) {
        if (modifierMask & word.mask)
            words.append(QString::fromLatin1(word.spoken));
    }
    words.append(keyLabel);
    return words.join(QLatin1Char(' '));
}

std::optional<QKeySequence> KeyCombo::menuKeyEquivalent() const
{
    Qt::KeyboardModifiers modifiers;
    for (const ModifierWord& word : modifierWords) {
        if (modifierMask & word.mask)
            modifiers |= word.menuModifier;
    }
    int key = 0;
    // The codes are tested before the label because the labels mislead here: Return's "↩" is a
    // single character and would be taken as that character's key, while "Space" has five and
    // would yield none.
    if (keyCode == 36)
        key = Qt::Key_Return;
    else if (keyCode == 48)
        key = Qt::Key_Tab;
    else if (keyCode == 49)
        key = Qt::Key_Space;
    else if (const std::optional<int> number = functionKeyNumber(keyCode))
        key = Qt::Key_F1 + *number - 1;
    else if (keyLabel.size() == 1)
        key = keyLabel.at(0).toUpper().unicode(); // Qt names a character key by its upper case
    else
        return std::nullopt;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

QString KeyCombo::labelForKey(std::uint32_t keyCode, const QString& characters)
{
    if (const std::optional<int> number = functionKeyNumber(keyCode))
        return QStringLiteral("F%1").arg(*number);
    for (const NamedKey& named : namedKeys) {
        if (named.keyCode == keyCode)
            return QString::fromUtf16(named.label);
    }
    // A press whose characters are empty or white space falls through to the code, so code 10
    // becomes "Key 10".
    const QString typed = characters.trimmed().toUpper();
    if (!typed.isEmpty())
        return typed;
    return QStringLiteral("Key %1").arg(keyCode);
}

std::optional<KeyCombo> KeyCombo::fromKeyPress(const KeyPress& press)
{
    if (!press.keyCode)
        return std::nullopt;
    const auto keyCode = std::uint32_t(*press.keyCode);
    constexpr std::uint32_t needsOneOf
        = StoredKeyCodes::controlMask | StoredKeyCodes::altMask | StoredKeyCodes::superMask;
    // needsOneOf is 0x1900. Shift+G has mask 0x200, shares no bit with it and is refused; code 96
    // passes even with mask 0.
    if (!functionKeyNumber(keyCode) && !(press.modifierMask & needsOneOf))
        return std::nullopt;
    // Bits outside allModifiersMask are cleared, since equality and the hash take in the whole
    // mask and a stray bit would make the same shortcut a different value.
    return KeyCombo {
        .keyCode = keyCode,
        .modifierMask = press.modifierMask & StoredKeyCodes::allModifiersMask,
        .keyLabel = labelForKey(keyCode, press.characters),
    };
}

std::optional<KeyCombo> KeyCombo::fromEvent(const QKeyEvent& event)
{
    return fromKeyPress(keyPressFromEvent(event));
}

OrderedJson KeyCombo::toJson() const
{
    return OrderedJson {
        {"keyCode", keyCode},
        {"carbonModifiers", modifierMask},
        {"keyLabel", keyLabel.toStdString()},
    };
}

// The names must match those toJson writes; "carbonModifiers" holds modifierMask.
KeyCombo KeyCombo::read(const OrderedJson& value)
{
    const StoredJsonObject object(value, "KeyCombo");
    return KeyCombo {
        .keyCode = object.unsigned32("keyCode"),
        .modifierMask = object.unsigned32("carbonModifiers"),
        .keyLabel = object.string("keyLabel"),
    };
}

Expected<KeyCombo, StoredJsonError> KeyCombo::fromJson(const OrderedJson& value)
{
    return readStoredJson<KeyCombo>([&] { return read(value); });
}

// Hashes the same three fields that operator== compares, so equal values get equal hashes.
size_t qHash(const KeyCombo& combo, size_t seed)
{
    return qHashMulti(seed, combo.keyCode, combo.modifierMask, combo.keyLabel);
}

} // namespace scrivlet
