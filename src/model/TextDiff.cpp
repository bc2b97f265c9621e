/*
 * Turns two texts into a list of equal, deleted and inserted segments and a count of changes. Both
 * texts are cut into tokens, and the tokens are numbered by one shared table so that the edit
 * script search compares integers instead of strings. The script's flags then steer a walk over
 * both token lists, whose segments pass through two reshaping steps: white space between changes
 * is absorbed, then each stretch of changes is gathered into one removed and one added phrase. The
 * count is taken during that last step, from the finished phrases.
 */
#include "model/TextDiff.h"

#include "core/UnicodeText.h"
#include "model/TextDiffEditScript.h"

#include <QCoroFuture>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace scrivlet {
namespace {

enum class CharacterClass {
    Word,
    WhiteSpace,
    Other,
};

// The first code point of the character that starts at `index` (without copying the text).
char32_t codePointAt(QStringView text, qsizetype index)
{
    // `index` must lie inside the text. A surrogate without its partner is returned as its own
    // value.
    const QChar first = text[index];
    if (first.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[index + 1]);
    return first.unicode();
}

bool isWordCodePoint(char32_t codePoint)
{
    return UnicodeText::isAlphabetic(codePoint) || UnicodeText::isNumeric(codePoint);
}

CharacterClass classOf(QStringView character)
{
    // The whole cluster is compared, so only a bare apostrophe matches. This keeps "don't" in one
    // token.
    if (character == u"'" || character == u"\u2019")
        return CharacterClass::Word;
    const char32_t codePoint = codePointAt(character, 0);
    if (isWordCodePoint(codePoint))
        return CharacterClass::Word;
    if (UnicodeText::isWhiteSpace(codePoint))
        return CharacterClass::WhiteSpace;
    return CharacterClass::Other;
}

// Calls `visit(start, end)` for each character (grapheme cluster) of `text`.
template <typename Visit> void forEachCharacter(const QString& text, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder starts at 0, so the first boundary it reports is the end of the first character.
    // An empty text gets no visit.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        visit(start, end);
        start = end;
    }
}

bool isWhiteSpaceOnly(const QString& text)
{
    // Stays true for an empty text.
    bool onlyWhiteSpace = true;
    forEachCharacter(text, [&](qsizetype start, qsizetype) {
        onlyWhiteSpace = onlyWhiteSpace && UnicodeText::isWhiteSpace(codePointAt(text, start));
    });
    return onlyWhiteSpace;
}

// The number of tokens that hold a letter or a number; apostrophes, white space and punctuation
// count for nothing.
int wordCount(const QString& text)
{
    int count = 0;
    for (const QString& token : TextDiff::tokens(text)) {
        // A lone apostrophe forms a word token of its own, so the token's class is not enough to
        // count it; a letter or number must be found in it.
        bool hasWordCharacter = false;
        forEachCharacter(token, [&](qsizetype start, qsizetype) {
            hasWordCharacter = hasWordCharacter || isWordCodePoint(codePointAt(token, start));
        });
        if (hasWordCharacter)
            ++count;
    }
    return count;
}

// Appends text to the list, joining it to the last segment when that has the same kind.
void append(QList<TextDiff::Segment>& segments, TextDiff::Kind kind, const QString& text)
{
    if (!segments.isEmpty() && segments.last().kind == kind)
        segments.last().text += text;
    else
        segments.append({kind, text});
}

// Numbers for the tokens of both texts; canonically equivalent tokens get the same number.
class TokenNumbers
{
public:
    std::vector<std::int32_t> numbers(const QStringList& tokens)
    {
        std::vector<std::int32_t> result;
        result.reserve(std::size_t(tokens.size()));
        for (const QString& token : tokens) {
            // An "é" stored as one code point and one stored as "e" plus a combining accent give
            // the same key, so they compare as equal.
            const QString key = token.normalized(QString::NormalizationForm_C);
            auto entry = m_numbers.constFind(key);
            // The table's size before the insertion is the next free number, so numbers run from 0
            // in order of first appearance.
            if (entry == m_numbers.constEnd())
                entry = m_numbers.insert(key, std::int32_t(m_numbers.size()));
            result.push_back(*entry);
        }
        return result;
    }

private:
    QHash<QString, std::int32_t> m_numbers;
};

// Merges the two token lists in text order, removals ahead of insertions at the same spot. Tokens
// flagged in neither list pair up in order. With old tokens a, b, c and new tokens a, x, c, where
// b is flagged removed and x inserted, the result is equal a, deleted b, inserted x, equal c.
QList<TextDiff::Segment> walk(const QStringList& oldTokens, const QStringList& newTokens, const EditScript& script)
{
    QList<TextDiff::Segment> segments;
    const qsizetype n = oldTokens.size();
    const qsizetype m = newTokens.size();
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < n && script.removed[std::size_t(i)])
            append(segments, TextDiff::Kind::Deleted, oldTokens[i++]);
        if (j == m) {
            while (i < n)
                append(segments, TextDiff::Kind::Deleted, oldTokens[i++]);
            return segments;
        }
        if (script.inserted[std::size_t(j)] || i == n) {
            append(segments, TextDiff::Kind::Inserted, newTokens[j++]);
        } else {
            append(segments, TextDiff::Kind::Equal, newTokens[j++]);
            ++i;
        }
    }
}

// Two changes separated only by white space become one change group; the white space shows on
// both sides.
QList<TextDiff::Segment> absorbWhiteSpaceIslands(const QList<TextDiff::Segment>& segments)
{
    QList<TextDiff::Segment> result;
    for (qsizetype index = 0; index < segments.size(); ++index) {
        const TextDiff::Segment& segment = segments[index];
        // A change is needed on both sides, so white space at either end of the text, or next to
        // unchanged words, stays equal.
        const bool island = segment.kind == TextDiff::Kind::Equal && !result.isEmpty()
            && result.last().kind != TextDiff::Kind::Equal && index + 1 < segments.size()
            && segments[index + 1].kind != TextDiff::Kind::Equal && isWhiteSpaceOnly(segment.text);
        if (island) {
            // Adding the white space to both sides keeps the old and the new text readable from
            // the segments. From "red fox" to "blue dog", the space joins both sides, and regroup
            // can then form "red fox" and "blue dog" as single phrases.
            append(result, TextDiff::Kind::Deleted, segment.text);
            append(result, TextDiff::Kind::Inserted, segment.text);
        } else {
            append(result, segment.kind, segment.text);
        }
    }
    return result;
}

// Each stretch of changes reads as one removed phrase followed by one added phrase. `closeGroup`
// sees each stretch's removed and added text.
template <typename CloseGroup>
QList<TextDiff::Segment> regroup(const QList<TextDiff::Segment>& segments, CloseGroup closeGroup)
{
    QList<TextDiff::Segment> result;
    QString removed;
    QString added;
    // Also runs when nothing is pending, for instance before an equal segment that opens the text,
    // so `closeGroup` must accept two empty strings.
    auto emitPending = [&] {
        if (!removed.isEmpty())
            result.append({TextDiff::Kind::Deleted, removed});
        if (!added.isEmpty())
            result.append({TextDiff::Kind::Inserted, added});
        closeGroup(removed, added);
        removed.clear();
        added.clear();
    };
    for (const TextDiff::Segment& segment : segments) {
        switch (segment.kind) {
        case TextDiff::Kind::Deleted:
            removed += segment.text;
            break;
        case TextDiff::Kind::Inserted:
            added += segment.text;
            break;
        case TextDiff::Kind::Equal:
            emitPending();
            result.append(segment);
            break;
        }
    }
    // No equal segment follows a change at the end of the text, so the last group is closed here.
    emitPending();
    return result;
}

} // namespace

TextDiff::TextDiff(const QString& oldText, const QString& newText)
{
    const QStringList oldTokens = tokens(oldText);
    const QStringList newTokens = tokens(newText);
    // Both lists must go through the same table, or equal tokens would not share a number.
    TokenNumbers numbering;
    const std::vector<std::int32_t> oldNumbers = numbering.numbers(oldTokens);
    const std::vector<std::int32_t> newNumbers = numbering.numbers(newTokens);
    const EditScript script = shortestEditScript(oldNumbers, newNumbers);

    // Regrouping closes a group at the same places the count does, so both run in one pass.
    m_segments = regroup(absorbWhiteSpaceIslands(walk(oldTokens, newTokens, script)),
        [this](const QString& removed, const QString& added) {
            const QString group = removed + added;
            // A group counts as its longer side in words, and at least 1. "red fox" to "blue dog"
            // adds 2, "," to "." adds max(0, 0, 1) = 1, and a change of white space alone adds
            // nothing.
            if (!group.isEmpty() && !isWhiteSpaceOnly(group))
                m_changeCount += std::max({wordCount(removed), wordCount(added), 1});
        });
}

// The texts are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<TextDiff> TextDiff::computeInBackground(QString oldText, QString newText)
{
    co_return co_await QtConcurrent::run(
        [](const QString& oldText, const QString& newText) { return TextDiff(oldText, newText); }, oldText, newText);
}

bool TextDiff::hasChanges() const
{
    // Can be true while the change count is 0, as when one space becomes two.
    return std::any_of(
        m_segments.begin(), m_segments.end(), [](const Segment& segment) { return segment.kind != Kind::Equal; });
}

QStringList TextDiff::tokens(const QString& text)
{
    QStringList result;
    qsizetype tokenStart = 0;
    std::optional<CharacterClass> runClass;
    forEachCharacter(text, [&](qsizetype start, qsizetype end) {
        const CharacterClass characterClass = classOf(QStringView(text).sliced(start, end - start));
        // `runClass` is empty until the first character has been seen, so no empty token is cut at
        // the start. The second test splits repeated punctuation: "stop!!" gives "stop", "!", "!".
        if (runClass && (characterClass != *runClass || characterClass == CharacterClass::Other)) {
            result.append(text.mid(tokenStart, start - tokenStart));
            tokenStart = start;
        }
        runClass = characterClass;
    });
    // The loop cuts a token only when the next one begins, so the last is added here. An empty
    // text yields an empty list.
    if (tokenStart < text.size())
        result.append(text.mid(tokenStart));
    return result;
}

} // namespace scrivlet
