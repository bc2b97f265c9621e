#pragma once

#include "model/KeyCombo.h"

#include <QList>
#include <QString>

#include <optional>

namespace scrivlet {

class ActionStore;
class GlobalShortcuts;
class Preferences;

// The combinations every app uses for itself (Ctrl+Q, Ctrl+C, Alt+Tab, Super+Space …), matched
// with exactly these modifiers: Ctrl+Shift+Z is not one of them.
const QList<KeyCombo>& reservedShortcuts();

// Whether `owner` ("palette", or a writing action's id) may take `combo`; none when it may, else
// the sentence that says why not. In this order: a reserved combination; then, only for a
// combination no action (on or off) and not the palette holds, a trial grab on the desktop, refused
// when another program holds it; the palette's combination offered to an action; an action's
// combination offered to the palette. A combination another action holds is accepted for an
// action: storing it takes it from the other one.
std::optional<QString> validateShortcut(const KeyCombo& combo, const QString& owner, const ActionStore& actions,
    const Preferences& prefs, GlobalShortcuts& shortcuts);

} // namespace scrivlet
