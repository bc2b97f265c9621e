/*
 * Turns a candidate combination into a refusal sentence or none, the first check that objects
 * deciding the wording. Comparisons with the fixed list and the program's own stored shortcuts
 * come before the desktop is asked. The stores are only read, and the trial grab is released at
 * once, so taking the shortcut for real is left to the caller.
 */
#include "settings/common/ShortcutValidation.h"

#include "fix/HotKeyCenter.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "platform/GlobalShortcuts.h"
#include "platform/StoredKeyCodes.h"

namespace scrivlet {

namespace {

// The id of a trial grab; the program's own registrations count up from 1.
constexpr std::uint32_t trialID = 65535;
// Callers must pass exactly this text for the palette; any other owner is treated as an action.
const QString paletteOwner = QStringLiteral("palette");

KeyCombo combo(std::uint32_t keyCode, std::uint32_t modifiers, const char* label)
{
    return KeyCombo {keyCode, modifiers, QString::fromLatin1(label)};
}

// Compares key code and modifiers only, so a different label for the same key still matches.
bool isReserved(const KeyCombo& candidate)
{
    for (const KeyCombo& reserved : reservedShortcuts()) {
        if (reserved.keyCode == candidate.keyCode && reserved.modifierMask == candidate.modifierMask)
            return true;
    }
    return false;
}

bool isHeldHere(const KeyCombo& candidate, const ActionStore& actions, const Preferences& prefs)
{
    if (prefs.paletteShortcut() == candidate)
        return true;
    for (const WritingAction& action : actions.actions()) {
        if (action.shortcut == candidate)
            return true;
    }
    return false;
}

// Grabs the combination and lets it go at once; false when the desktop refused it.
bool isFreeOnDesktop(const KeyCombo& candidate, GlobalShortcuts& shortcuts)
{
    const GlobalShortcuts::Grab grab = shortcuts.grab(
        candidate.keyCode, candidate.modifierMask, ShortcutIdentifier {HotKeyCenter::signature, trialID});
    // Released before the answer is returned, so the trial leaves no grab behind; the status was
    // already copied into `grab`.
    if (grab.handle)
        shortcuts.ungrab(*grab.handle);
    return grab.status == GlobalShortcuts::grabbedStatus;
}

} // namespace

const QList<KeyCombo>& reservedShortcuts()
{
    using namespace StoredKeyCodes;
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<KeyCombo> reserved {
        combo(12, controlMask, "Q"),
        combo(13, controlMask, "W"),
        combo(8, controlMask, "C"),
        combo(9, controlMask, "V"),
        combo(7, controlMask, "X"),
        combo(6, controlMask, "Z"),
        combo(0, controlMask, "A"),
        combo(48, altMask, "Tab"),
        combo(49, superMask, "Space"),
        combo(1, controlMask, "S"),
        combo(45, controlMask, "N"),
        combo(31, controlMask, "O"),
    };
    return reserved;
}

std::optional<QString> validateShortcut(const KeyCombo& combo, const QString& owner, const ActionStore& actions,
    const Preferences& prefs, GlobalShortcuts& shortcuts)
{
    const QString name = combo.displayText();
    if (isReserved(combo))
        return name + QStringLiteral(" is used by every app. Try Ctrl+Alt with a letter.");
    // A combination this program holds skips the trial, since its own grab could make the trial
    // fail and be blamed on another app.
    if (!isHeldHere(combo, actions, prefs) && !isFreeOnDesktop(combo, shortcuts))
        return QStringLiteral("Another app is already using ") + name + QStringLiteral(".");
    if (owner != paletteOwner && prefs.paletteShortcut() == combo)
        return name + QStringLiteral(" opens quick actions.");
    // Only the palette is refused an action's combination; for an action owner the same match
    // falls through to acceptance.
    if (owner == paletteOwner) {
        for (const WritingAction& action : actions.actions()) {
            if (action.shortcut == combo)
                return name + QStringLiteral(" is used by ") + action.displayName() + QStringLiteral(".");
        }
    }
    return std::nullopt;
}

} // namespace scrivlet
