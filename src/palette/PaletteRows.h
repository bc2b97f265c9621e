#pragma once

#include "model/WritingAction.h"
#include "palette/PaletteChoice.h"

#include <QList>
#include <QString>

#include <optional>

namespace scrivlet {

// What the quick-actions palette lists for its query, and in which order. Pure functions of the
// query, the captured text, whether the front app is an AI chat, and the enabled actions.
// Characters are user-perceived characters; canonically equivalent texts compare equal.
namespace PaletteRows {

// The actions offered: the enabled ones in store order, with the "prompt" action moved to the
// front for an AI chat.
QList<WritingAction> availableActions(const QList<WritingAction>& enabledActions, bool suggestsPrompt);

// The text a remember row would save: what follows a remember command in the query, or, for the
// bare word "remember" (any case) with a capture, the captured text clipped to 500 characters.
std::optional<QString> rememberText(const QString& query, const std::optional<QString>& capturedText);

// How well a title matches a query, higher is better; none when it does not. By tier, each less
// the title's length: prefix 1000, start of a later word 800, anywhere 600, every space-separated
// word of the query somewhere 400, the query's characters in order 200. Both lower-cased.
std::optional<int> matchScore(const QString& query, const QString& title);

// The rows top to bottom: one remember row for a remember command; every offered action for an
// empty query; else the matching actions best first, then a request row carrying the trimmed
// query unless some action's title equals it ignoring case.
QList<PaletteChoice> rows(const QString& query, const std::optional<QString>& capturedText, bool suggestsPrompt,
    const QList<WritingAction>& enabledActions);

// A text shortened for one line: line breaks become spaces, spaces and tabs are trimmed at both
// ends, and a text of 71 characters or more becomes its first 68 and "…".
QString shortText(const QString& text);

} // namespace PaletteRows
} // namespace scrivlet
