/*
 * Turns a raw model reply into replacement text through a fixed chain: marks out, trim, fence,
 * lead-in line, quotes, then the original's outer white space back on. Each removal first checks
 * the original for the same feature and is skipped when it is there. The order matters, because
 * the fence, lead-in and quote tests look only at the ends or first line of what the earlier steps
 * left.
 */
#include "model/ReplyCleanup.h"

#include "core/UnicodeText.h"
#include "model/ReplyCleanupParts.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <array>
#include <utility>

namespace scrivlet {

// Composing both sides first lets a precomposed letter match the same letter written with a
// combining mark.
bool ReplyCleanupParts::startsWithCharacters(const QString& text, const QString& prefix)
{
    const QString composedText = text.normalized(QString::NormalizationForm_C);
    const QString composedPrefix = prefix.normalized(QString::NormalizationForm_C);
    if (!composedText.startsWith(composedPrefix))
        return false;
    // The boundary test catches marks that have no composed form: "x" is no prefix of "x" followed
    // by U+0301.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, composedText);
    finder.setPosition(composedPrefix.size());
    return finder.isAtBoundary();
}

bool ReplyCleanupParts::endsWithCharacters(const QString& text, QStringView suffix)
{
    if (!text.endsWith(suffix))
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(text.size() - suffix.size());
    return finder.isAtBoundary();
}

namespace {

using namespace ReplyCleanupParts;

// Entries must be lower case, since they are compared with a lowered line. The array size must
// match too: a spare slot would be a null pointer, read as an empty phrase that matches any line
// ending in ":". The comma in "ok," keeps "Oklahoma:" from matching.
const std::array<const char*, 36> preamblePhrases {"here is", "here's", "here are", "sure", "certainly", "of course",
    "okay", "ok,", "corrected", "revised", "rewritten", "edited", "translated", "translation", "the corrected",
    "the edited", "the revised", "updated", "fixed", "polished", "improved", "clearer", "shorter", "friendlier",
    "formal", "prompt", "the prompt", "better prompt", "the improved", "the rewritten", "summary", "the summary",
    "a summary", "summarized", "in summary", "tl;dr"};

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto isBlank = [&](qsizetype index) { return text[index] == u' ' || text[index] == u'\t'; };
    while (start < end && isBlank(start))
        ++start;
    while (end > start && isBlank(end - 1))
        --end;
    return text.mid(start, end - start);
}

// Where the leading run of white-space characters of `text` ends.
qsizetype leadingWhitespaceEnd(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        // Testing whole characters lets "\r\n" count as one.
        if (!UnicodeText::isWhiteSpace(text.mid(start, finder.position() - start)))
            return start;
        start = finder.position();
    }
    return text.size();
}

void removeThinkingBlocks(QString& s)
{
    // The search restarts at the front after each removal, so an opening mark formed by joining
    // the two sides is found as well. An unclosed block takes the rest of the reply with it.
    for (qsizetype start = s.indexOf(thinkOpen); start != -1; start = s.indexOf(thinkOpen)) {
        const qsizetype close = s.indexOf(thinkClose, start + thinkOpen.size());
        if (close == -1)
            s.truncate(start);
        else
            s.remove(start, close + thinkClose.size() - start);
    }
}

void removeFence(QString& s)
{
    QStringList lines = s.split(QLatin1Char('\n'));
    // The whole first line goes, including a language name after the fence; split gives at least
    // one line, so there is one to remove.
    lines.removeFirst();
    if (!lines.isEmpty() && trimmedSpacesAndTabs(lines.last()) == fenceMark)
        lines.removeLast();
    s = UnicodeText::trimmedWhiteSpace(lines.join(QLatin1Char('\n')));
}

} // namespace

QString cleanOutput(const QString& reply, const QString& original)
{
    QString s = reply;
    const QString trimmedOriginal = UnicodeText::trimmedWhiteSpace(original);

    // Tags the original holds itself belong to the text, so each tag step looks at it first.
    if (!original.contains(thinkOpen))
        removeThinkingBlocks(s);
    // Handles a closing mark left without its opening. Nested blocks
    // "<think>a<think>b</think>c</think>d" leave "c</think>d" above, and this makes it "d".
    if (!original.contains(thinkClose) && s.contains(thinkClose))
        s.remove(0, s.indexOf(thinkClose) + thinkClose.size());
    if (!original.contains(textOpen))
        s.remove(textOpen);
    if (!original.contains(textClose))
        s.remove(textClose);

    s = UnicodeText::trimmedWhiteSpace(s);

    // Seven characters means two fences with something between them; a lone "```" would otherwise
    // pass as both start and end.
    if (startsWithCharacters(s, fenceMark) && endsWithCharacters(s, fenceMark) && UnicodeText::characterCount(s) >= 7
        && !original.contains(fenceMark))
        removeFence(s);

    const QStringList lines = s.split(QLatin1Char('\n'));
    // A lead-in needs a line after it, so a one-line reply such as "Sure:" is kept.
    if (lines.size() >= 2) {
        const QString firstLine = trimmedSpacesAndTabs(lines.first());
        if (isPreambleLine(firstLine) && !startsWithCharacters(trimmedOriginal, firstLine))
            s = UnicodeText::trimmedWhiteSpace(lines.mid(1).join(QLatin1Char('\n')));
    }

    // The loop goes on after a match, so different pairs nested in this order are all peeled:
    // "'a'" becomes a, while '"a"' loses only its outer single quotes.
    for (const auto& [opening, closing] : quotePairs) {
        const QString open = opening.toString();
        // The minimum of two keeps a single mark from counting as both ends, which would give the
        // slice below a negative length.
        const bool wrapped
            = UnicodeText::characterCount(s) >= 2 && startsWithCharacters(s, open) && endsWithCharacters(s, closing);
        const bool originalWrapped
            = startsWithCharacters(trimmedOriginal, open) && endsWithCharacters(trimmedOriginal, closing);
        if (!wrapped || originalWrapped)
            continue;
        const QString inner = s.sliced(opening.size(), s.size() - opening.size() - closing.size());
        // In "a" and "b" the outer marks belong to two separate quotations, so they stay.
        if (!inner.contains(opening) && !inner.contains(closing))
            s = inner;
    }

    return original.left(leadingWhitespaceEnd(original)) + s + trailingWhitespace(original);
}

bool isPreambleLine(const QString& line)
{
    if (!line.endsWith(QLatin1Char(':')) || UnicodeText::characterCount(line) > 89)
        return false;
    const QString lowered = line.toLower();
    for (const char* phrase : preamblePhrases) {
        if (startsWithCharacters(lowered, QString::fromLatin1(phrase)))
            return true;
    }
    return false;
}

QString trailingWhitespace(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    // Two units are enough to take in "\r\n", which is one character here.
    while (finder.toPreviousBoundary() != -1 && UnicodeText::isWhiteSpace(text.mid(finder.position(), 2)))
        start = finder.position();
    // An all-blank original is already returned in full by leadingWhitespaceEnd; giving it here
    // too would double it in cleanOutput.
    if (start == 0)
        return {};
    return text.mid(start);
}

} // namespace scrivlet
