/*
 * Tells a draft from a search and finds the memories a search matches. A search first looks for
 * the whole folded query in each text and falls back to comparing tokens, exactly or with small
 * slips; the scores then go to the shared sort, which sets the order.
 */
#include "memory/MemorySearch.h"

#include "core/UnicodeText.h"
#include "memory/MemoryRanker.h"

#include <algorithm>

namespace scrivlet {
namespace {

constexpr qsizetype draftWords = 4;
// Keeps a whole-query match above token matches, whose score is the number of query tokens found,
// up to 1000 such tokens.
constexpr qsizetype wholeQueryScore = 1000;

QString folded(const QString& text)
{
    return UnicodeText::foldDiacritics(UnicodeText::foldCase(text));
}

bool holdsNumber(const QString& token)
{
    const QStringList characters = UnicodeText::characters(token);
    return std::any_of(characters.begin(), characters.end(),
        [](const QString& character) { return UnicodeText::isNumeric(character); });
}

} // namespace

bool isMemoryDraft(const QString& text)
{
    qsizetype words = 0;
    bool inWord = false;
    for (const char32_t codePoint : text.toUcs4()) {
        const bool space = UnicodeText::isWhiteSpace(codePoint);
        // A word counts at its first character, so "a b c d" returns true on reaching "d" without
        // reading further.
        if (!space && !inWord && ++words >= draftWords)
            return true;
        inWord = !space;
    }
    return false;
}

bool searchTokensMatch(const QString& queryToken, const QString& memoryToken)
{
    // Typing the start of a word is enough at any length, so this comes before the length limits:
    // "dr" finds "draft".
    if (memoryToken.startsWith(queryToken))
        return true;
    const qsizetype queryLength = UnicodeText::characterCount(queryToken);
    const qsizetype memoryLength = UnicodeText::characterCount(memoryToken);
    const qsizetype shorter = std::min(queryLength, memoryLength);
    const qsizetype lengthDifference = std::abs(queryLength - memoryLength);
    // Short tokens match by prefix alone: "cats" does not find "cat", whose length is 3, while
    // "drafts" finds "draft" through the next check.
    if (shorter <= 3)
        return false;
    if (queryToken.startsWith(memoryToken) && lengthDifference < 4)
        return true;
    if (lengthDifference > 2)
        return false;
    if (holdsNumber(queryToken) || holdsNumber(memoryToken))
        return false;
    // The shorter token sets the allowance: 6 characters allow one slip, 7 allow two.
    const int allowed = shorter <= 6 ? 1 : 2;
    return MemoryRanker::editDistance(queryToken, memoryToken, allowed) <= allowed;
}

QList<MemoryItem> filteredMemories(const QList<MemoryItem>& memories, const QString& query)
{
    const QString trimmed = UnicodeText::trimmedWhiteSpace(query);
    if (trimmed.isEmpty())
        return memories;
    const QString foldedQuery = folded(trimmed);
    const QStringList queryTokens = MemoryRanker::tokens(trimmed, true);

    QList<std::pair<MemoryItem, qsizetype>> matches;
    for (const MemoryItem& memory : memories) {
        // Both sides are folded the same way, and a hit here skips the costlier token comparison.
        if (folded(memory.text).contains(foldedQuery)) {
            matches.append({memory, wholeQueryScore});
            continue;
        }
        const QStringList memoryTokens = MemoryRanker::tokens(memory.text, true);
        // Counts query tokens, not pairs, so one query token that matches three memory tokens adds
        // 1.
        const qsizetype found = std::count_if(queryTokens.begin(), queryTokens.end(), [&](const QString& queryToken) {
            return std::any_of(memoryTokens.begin(), memoryTokens.end(),
                [&](const QString& memoryToken) { return searchTokensMatch(queryToken, memoryToken); });
        });
        if (found > 0)
            matches.append({memory, found});
    }
    sortSearchMatches(matches);
    QList<MemoryItem> ordered;
    ordered.reserve(matches.size());
    for (const auto& match : matches)
        ordered.append(match.first);
    return ordered;
}

} // namespace scrivlet
