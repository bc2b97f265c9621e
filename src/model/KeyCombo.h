#pragma once

#include "core/Expected.h"
#include "model/StoredJson.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace scrivlet {

struct KeyPress;

// One global shortcut in its stored form: a fixed key code, a modifier mask (Super 0x100,
// Shift 0x200, Alt 0x800, Ctrl 0x1000) and the label shown for the key. The platform layer
// translates code and mask to X keysyms and modifiers (platform/StoredKeyCodes.h).
//
// Shown forms use the Linux words: "Ctrl+Alt+G", key caps "Ctrl" "Alt" "G", spoken "Control Alt G".
struct KeyCombo
{
    std::uint32_t keyCode = 0;
    std::uint32_t modifierMask = 0;
    QString keyLabel;

    // Two combinations that differ only in their label are different values.
    bool operator==(const KeyCombo&) const = default;

    // The held modifiers' names in display order (Ctrl, Alt, Shift, Super).
    static QStringList modifierNames(std::uint32_t modifierMask);
    // The same joined with "+": "Ctrl+Alt" for 0x1800, "" for 0.
    static QString modifierSymbols(std::uint32_t modifierMask);
    // One entry per key cap: the modifiers in display order, then the key label.
    QStringList displayParts() const;
    // "Ctrl+Alt+G".
    QString displayText() const;
    // The accessibility label: "Control Alt G".
    QString spokenDescription() const;
    // How a menu shows the combination next to an item; none when it has no menu form (a label of
    // more than one character that is no named or function key).
    std::optional<QKeySequence> menuKeyEquivalent() const;

    // The label of a key: "F5" for a function key, the named key's label ("Space", "↩"), else the
    // characters it types, trimmed and upper-cased, else "Key " and the code.
    static QString labelForKey(std::uint32_t keyCode, const QString& characters);

    // The combination a recorded key press makes, or none when the press is not acceptable as a
    // shortcut: any key but a function key needs Ctrl, Alt or Super (Shift alone does not count).
    static std::optional<KeyCombo> fromKeyPress(const KeyPress& press);
    static std::optional<KeyCombo> fromEvent(const QKeyEvent& event);

    // {"keyCode": …, "carbonModifiers": …, "keyLabel": …}; all three required when read.
    OrderedJson toJson() const;
    static Expected<KeyCombo, StoredJsonError> fromJson(const OrderedJson& value);
    // The reader for use inside another stored value's reader (throws StoredJsonError).
    static KeyCombo read(const OrderedJson& value);
};

size_t qHash(const KeyCombo& combo, size_t seed = 0);

} // namespace scrivlet
