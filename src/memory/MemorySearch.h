#pragma once

#include "memory/MemoryItem.h"

#include <QList>
#include <QString>

namespace scrivlet {

// What the Memory pane's Find field does with its text. Pure functions; no locale.

// Whether the text is a draft to preview rather than a search: at least 4 words, a word being a
// run of characters that are not white space (nothing is trimmed first).
bool isMemoryDraft(const QString& text);

// The memories that match the search `query`, best first. The query is trimmed; an empty one keeps
// every memory in its order. A memory whose text holds the whole query (case and accents folded)
// scores 1000; otherwise it scores the number of query tokens (stop words kept, repeats counted)
// that match one of its own tokens by `searchTokensMatch`, and a score of 0 leaves it out. Equal
// scores put the newer memory first.
QList<MemoryItem> filteredMemories(const QList<MemoryItem>& memories, const QString& query);

// Whether a folded query token finds a folded memory token: a prefix of it, or either a prefix of
// the other differing by fewer than 4 characters, or a slip of one character (two past 6
// characters) between tokens of more than 3 characters. Tokens with a number in them never match
// by slips, so "gpt4" does not find "gpt5".
bool searchTokensMatch(const QString& queryToken, const QString& memoryToken);

} // namespace scrivlet
