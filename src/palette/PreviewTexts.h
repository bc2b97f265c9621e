#pragma once

#include "shell/FixSession.h"

#include <QString>

namespace scrivlet::PreviewTexts {

// The run's name: the user's own words between “ and ”, else the action's display name.
QString title(const FixSession& session);
// The whole panel's accessible name.
QString accessibleName(const FixSession& session);

// The engine pill: "Qwen3 1.7B · On this computer".
QString engineText(const EngineDescription& engine);
// Before anything has streamed: "Asking Anthropic…" for a provider, "Thinking on this computer…" on
// this machine.
QString waitingText(const EngineDescription& engine);

// The working footer: "Working… 9.9 s".
QString elapsedText(double seconds);
// The footer's status text in the session's phase; `elapsedSeconds` is read only while working.
QString statusText(const FixSession& session, double elapsedSeconds);

// Done, with a diff that holds at least one change.
bool hasChanges(const FixSession& session);
// The clean result is shown as plain text rather than as marked changes: a "prompt" or "summarize"
// run without own words while changes are hidden.
bool showsPlainResult(const FixSession& session);
// The show-changes toggle's tooltip and accessible name.
QString showChangesToggleText(bool showChanges);

// The label of the one button a failure offers.
QString recoveryLabel(FixSession::Recovery recovery);

// " (Ctrl+3)" for the chip at position 2; empty from the tenth chip on.
QString chipShortcutSuffix(int index);
// "Run Shorter again (Ctrl+2)" for the current chip, "Friendlier on the same text (Ctrl+3)" else.
QString chipToolTip(const QString& title, bool isCurrent, int index);

// The memory badge's tooltip: "Used 2 memories from your memory:" and one "• " line per memory.
QString memoryToolTip(const FixSession& session);
// The badge's accessible name: "Used 2 memories: first; second".
QString memoryAccessibleName(const FixSession& session);

} // namespace scrivlet::PreviewTexts
