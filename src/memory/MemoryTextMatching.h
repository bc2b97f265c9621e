#pragma once

#include "memory/MemoryTokens.h"
#include "memory/TokenSetIndex.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

namespace scrivlet {

// The text functions ranking, the memory store and the Memory pane's search share. Every length is
// in user-perceived characters; texts are folded for case, diacritics and width, never by locale.
namespace MemoryRanker {

// The 73 stop words, folded like tokens.
const QSet<QString>& stopWords();

// The tokens of `text` in text order, duplicates kept: folded runs of letters and numbers, with
// ' ’ - . allowed inside; at least 2 characters long, or a single number character.
QStringList tokens(const QString& text, bool keepStopWords);

// The optimal-string-alignment distance of the two texts' characters (compared for canonical
// equality) when it is at most `limit`; a larger number otherwise.
int editDistance(const QString& first, const QString& second, int limit);

// Whether the word memory `word` is found in `text`, whose tokens without stop words are
// `textTokens`: written out, run together, or mistyped (near misses of at least 4 characters).
bool isMentioned(const QString& word, const QString& text, const QSet<QString>& textTokens);

// The tokens of the words that look like names: an inner capital, or a capital away from the start
// of a sentence.
QSet<QString> nameTokens(const QString& text);

// How much of a memory about the writer the text speaks of: the weighted share of the memory's
// tokens found in `textTokens` (exactly, as a close prefix, or as a mistyped name); names weigh
// 2.5 times as much. Between 0 and 1.
double aboutScore(const QString& memoryText, const QSet<QString>& textTokens, const QHash<QString, double>& weights);

} // namespace MemoryRanker

// The same tests on text prepared once per ranking.
namespace MemoryText {

// A text folded for mentions (case and diacritics), whole and as its letters and numbers only.
struct MentionText
{
    explicit MentionText(QStringView text);

    // Whether `compact` holds `part`.
    bool compactContains(QStringView part) const;

    QString folded;
    QString compact;

private:
    // One bit for the hash of every run of a few code units in `compact`: a part whose first such
    // run has no bit set is not there, which settles most searches without reading the text.
    std::vector<quint64> m_runBits;
};

// `wordTokens` are all the tokens of the word memory, stop words kept.
bool isMentioned(std::span<const Token> wordTokens, const MentionText& text, const TokenSetIndex& textTokens);
// Room the search for names reuses from one memory to the next.
struct NameSearchRoom
{
    QString foldedWord;
    std::vector<Token> tokens;
};

// `memoryTokens` are the memory's distinct tokens without stop words; a token `weightOf` does not
// know weighs 1. With `room` the search for names reuses it instead of room of its own.
double aboutScore(std::span<const Token> memoryTokens, QStringView memoryText, const TokenSetIndex& textTokens,
    const std::function<double(const Token&)>& weightOf, NameSearchRoom* room = nullptr);

} // namespace MemoryText
} // namespace scrivlet
