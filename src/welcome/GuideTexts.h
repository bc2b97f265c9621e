#pragma once

#include "engines/EngineDescription.h"
#include "engines/LocalModelStore.h"
#include "model/KeyCombo.h"

#include <QString>

#include <optional>

namespace scrivlet {

class ActionStore;

// The fix action's shortcut out of the box: Ctrl+Alt+G.
KeyCombo defaultFixShortcut();

// The fix action's shortcut as the guide reads it: the fix action's own (none when it has none),
// or Ctrl+Alt+G when the store holds no fix action.
std::optional<KeyCombo> guideFixShortcut(const ActionStore& actions);

// The shortcut the guide's sentences name: the fix action's, else Ctrl+Alt+G.
QString fixShortcutText(const ActionStore& actions);

// The welcome page's description with the shortcut in it.
QString welcomeDescription(const QString& shortcut);

// Where the guide comes back from once skipped: "Skip setup"'s tooltip and description.
QString reopenHint();

// The practice page's sample: a sentence full of mistakes for the first fix.
QString practiceSample();

// The line under the practice editor: what will run the fix, or why nothing will.
struct PracticeStatus
{
    enum class Look { Success, Muted, Warning };
    QString text;
    QString symbol;
    Look look = Look::Muted;

    bool operator==(const PracticeStatus&) const = default;
};

// The first case that holds: the practice fix is done; the default engine is usable (`usable`
// describes it); a model is downloading (the first of them, with its state); nothing.
PracticeStatus practiceStatus(bool done, const std::optional<EngineDescription>& usable,
    const std::optional<std::pair<QString, LocalModelStore::State>>& downloading);

// A download's whole percentage for the status line: received × 100 ÷ total, cut toward zero,
// when the state is downloading or paused with a known total; 0 otherwise.
int downloadPercent(const LocalModelStore::State& state);

} // namespace scrivlet
