#include "model/StreamedCleanup.h"

#include "core/UnicodeText.h"
#include "model/ReplyCleanup.h"
#include "model/ReplyCleanupParts.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace scrivlet {

using namespace ReplyCleanupParts;

namespace {

// The distinct characters of quotePairs, in the order of Kept::quotes.
constexpr std::array<char16_t, 6> quoteMarks {u'"', u'\u201C', u'\u201D', u'\'', u'\u2018', u'\u2019'};

// The ends of the text the quotation marks and fences are judged by: enough for the marks
// themselves and the characters that decide whether a character boundary follows or precedes them.
constexpr qsizetype endWindow = 16;
// Where counting characters stops looking before it counts the whole text.
constexpr qsizetype countWindow = 64;

qsizetype quoteIndex(QChar character)
{
    const auto found = std::find(quoteMarks.begin(), quoteMarks.end(), character.unicode());
    return found == quoteMarks.end() ? -1 : found - quoteMarks.begin();
}

bool isWhiteSpace(QChar character)
{
    return UnicodeText::isWhiteSpace(char32_t(character.unicode()));
}

bool isBlank(QChar character)
{
    return character == u' ' || character == u'\t';
}

// The first '<' of `text` before `end` that may still begin `mark`: what follows it up to the next
// '<' (or `end`) is a proper beginning of the mark. `end` when there is none.
qsizetype firstOpeningBefore(const QString& text, qsizetype end, QStringView mark)
{
    for (qsizetype at = text.indexOf(u'<'); at != -1 && at < end;) {
        qsizetype next = text.indexOf(u'<', at + 1);
        if (next == -1 || next > end)
            next = end;
        const qsizetype length = next - at;
        if (length < mark.size() && QStringView(text).sliced(at, length) == mark.first(length))
            return at;
        at = next < end ? next : -1;
    }
    return end;
}

// The cleaned-so-far text: what the stages passed on for good, then what a reply that ended now
// would add (alone, when that found the stray closing mark).
class Whole
{
public:
    Whole(const StreamedCleanup::Kept* kept, const StreamedCleanup::Kept& pending)
        : m_kept(kept)
        , m_pending(pending)
        , m_offset(kept ? kept->text.size() : 0)
    { }

    qsizetype size() const { return m_offset + m_pending.text.size(); }

    QChar at(qsizetype index) const
    {
        return index < m_offset ? m_kept->text.at(index) : m_pending.text.at(index - m_offset);
    }

    QString mid(qsizetype from, qsizetype length) const
    {
        const qsizetype to = from + length;
        if (from >= m_offset)
            return m_pending.text.mid(from - m_offset, length);
        if (to <= m_offset)
            return m_kept->text.mid(from, length);
        return m_kept->text.mid(from) + m_pending.text.first(to - m_offset);
    }

    qsizetype firstNonSpace() const
    {
        if (m_kept && m_kept->firstNonSpace != -1)
            return m_kept->firstNonSpace;
        return m_pending.firstNonSpace == -1 ? -1 : m_offset + m_pending.firstNonSpace;
    }

    qsizetype lastNonSpace() const
    {
        if (m_pending.lastNonSpace != -1)
            return m_offset + m_pending.lastNonSpace;
        return m_kept ? m_kept->lastNonSpace : -1;
    }

    // The first line break in [from, to), or -1.
    qsizetype firstLineBreak(qsizetype from, qsizetype to) const
    {
        return first(m_kept ? &m_kept->lineBreaks : nullptr, m_pending.lineBreaks, from, to);
    }

    // The last line break in [from, to), or -1.
    qsizetype lastLineBreak(qsizetype from, qsizetype to) const
    {
        const qsizetype inPending = lastIn(m_pending.lineBreaks, from - m_offset, to - m_offset);
        if (inPending != -1)
            return m_offset + inPending;
        return m_kept ? lastIn(m_kept->lineBreaks, from, to) : -1;
    }

    bool containsQuote(QChar mark, qsizetype from, qsizetype to) const
    {
        const qsizetype index = quoteIndex(mark);
        return first(m_kept ? &m_kept->quotes[index] : nullptr, m_pending.quotes[index], from, to) != -1;
    }

private:
    qsizetype first(const QList<qsizetype>* kept, const QList<qsizetype>& pending, qsizetype from, qsizetype to) const
    {
        if (kept) {
            const qsizetype inKept = firstIn(*kept, from, to);
            if (inKept != -1)
                return inKept;
        }
        const qsizetype inPending = firstIn(pending, from - m_offset, to - m_offset);
        return inPending == -1 ? -1 : m_offset + inPending;
    }

    static qsizetype firstIn(const QList<qsizetype>& places, qsizetype from, qsizetype to)
    {
        const auto found = std::lower_bound(places.begin(), places.end(), from);
        return found != places.end() && *found < to ? *found : -1;
    }

    static qsizetype lastIn(const QList<qsizetype>& places, qsizetype from, qsizetype to)
    {
        const auto found = std::lower_bound(places.begin(), places.end(), to);
        return found != places.begin() && *(found - 1) >= from ? *(found - 1) : -1;
    }

    const StreamedCleanup::Kept* m_kept;
    const StreamedCleanup::Kept& m_pending;
    qsizetype m_offset;
};

// The part [start, end) of the text that cleanOutput keeps, narrowed step by step as it does.
class Narrowing
{
public:
    explicit Narrowing(const Whole& whole)
        : m_whole(whole)
    {
        m_start = std::max<qsizetype>(0, whole.firstNonSpace());
        m_end = whole.lastNonSpace() + 1;
        if (m_end <= m_start)
            m_start = m_end = 0;
    }

    QString text() const { return m_whole.mid(m_start, m_end - m_start); }

    void dropFence()
    {
        const QString head = this->head();
        if (!startsWithCharacters(head, fenceMark) || !endsWithCharacters(tail(), fenceMark) || !hasCharacters(7))
            return;
        // The first line goes, and the last one too when it is only the closing fence.
        const qsizetype firstBreak = m_whole.firstLineBreak(m_start, m_end);
        if (firstBreak == -1) {
            m_start = m_end;
            return;
        }
        const qsizetype rest = firstBreak + 1;
        const qsizetype lastBreak = m_whole.lastLineBreak(rest, m_end);
        if (isFenceLine(lastBreak == -1 ? rest : lastBreak + 1, m_end))
            m_end = lastBreak == -1 ? rest : lastBreak;
        m_start = rest;
        trim();
    }

    void dropLeadIn()
    {
        const qsizetype firstBreak = m_whole.firstLineBreak(m_start, m_end);
        if (firstBreak == -1)
            return;
        qsizetype lineStart = m_start;
        qsizetype lineEnd = firstBreak;
        while (lineStart < lineEnd && isBlank(m_whole.at(lineStart)))
            ++lineStart;
        while (lineEnd > lineStart && isBlank(m_whole.at(lineEnd - 1)))
            --lineEnd;
        // Only a line that ends with ":" can be one; the longer test runs only then.
        if (lineEnd == lineStart || m_whole.at(lineEnd - 1) != u':')
            return;
        if (!isPreambleLine(m_whole.mid(lineStart, lineEnd - lineStart)))
            return;
        m_start = firstBreak + 1;
        trim();
    }

    void dropQuotes()
    {
        for (const auto& [opening, closing] : quotePairs) {
            const bool wrapped = hasCharacters(2) && startsWithCharacters(head(), opening.toString())
                && endsWithCharacters(tail(), closing);
            if (!wrapped)
                continue;
            const qsizetype innerStart = m_start + opening.size();
            const qsizetype innerEnd = m_end - closing.size();
            if (!m_whole.containsQuote(opening.front(), innerStart, innerEnd)
                && !m_whole.containsQuote(closing.front(), innerStart, innerEnd)) {
                m_start = innerStart;
                m_end = innerEnd;
            }
        }
    }

private:
    QString head() const { return m_whole.mid(m_start, std::min(endWindow, m_end - m_start)); }

    QString tail() const
    {
        const qsizetype start = std::max(m_start, m_end - endWindow);
        return m_whole.mid(start, m_end - start);
    }

    // Whether the kept part holds at least `count` characters.
    bool hasCharacters(qsizetype count) const
    {
        const qsizetype length = m_end - m_start;
        const qsizetype window = std::min(countWindow, length);
        const qsizetype counted = UnicodeText::characterCount(m_whole.mid(m_start, window));
        if (window == length)
            return counted >= count;
        // The window's last character may be cut short; a surrogate pair may be cut too.
        if (counted - 2 >= count)
            return true;
        return UnicodeText::characterCount(text()) >= count;
    }

    // [from, to) trimmed of blanks is the fence mark.
    bool isFenceLine(qsizetype from, qsizetype to) const
    {
        while (from < to && isBlank(m_whole.at(from)))
            ++from;
        while (to > from && isBlank(m_whole.at(to - 1)))
            --to;
        return to - from == fenceMark.size() && m_whole.mid(from, to - from) == fenceMark;
    }

    void trim()
    {
        while (m_start < m_end && isWhiteSpace(m_whole.at(m_start)))
            ++m_start;
        while (m_end > m_start && isWhiteSpace(m_whole.at(m_end - 1)))
            --m_end;
    }

    const Whole& m_whole;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

} // namespace

void StreamedCleanup::Kept::append(QStringView more)
{
    const qsizetype offset = text.size();
    for (qsizetype index = 0; index < more.size(); ++index) {
        const QChar character = more[index];
        if (character == u'\n')
            lineBreaks.append(offset + index);
        else if (const qsizetype quote = quoteIndex(character); quote != -1)
            quotes[quote].append(offset + index);
        if (!isWhiteSpace(character)) {
            if (firstNonSpace == -1)
                firstNonSpace = offset + index;
            lastNonSpace = offset + index;
        }
    }
    text.append(more);
}

QString StreamedCleanup::ThinkingBlocks::take(QStringView in)
{
    QString passed;
    QString rest = in.toString();
    while (true) {
        if (inside) {
            const QString buffer = insideTail + rest;
            const qsizetype close = buffer.indexOf(thinkClose);
            if (close == -1) {
                insideTail = buffer.right(thinkClose.size() - 1);
                return passed;
            }
            inside = false;
            insideTail.clear();
            rest = buffer.mid(close + thinkClose.size());
        }
        // Nothing held contains a whole opening, so the first one here is the next block's.
        const QString buffer = held + rest;
        const qsizetype open = buffer.indexOf(thinkOpen);
        const qsizetype end = open == -1 ? buffer.size() : open;
        const qsizetype holdFrom = firstOpeningBefore(buffer, end, thinkOpen);
        passed += QStringView(buffer).first(holdFrom);
        held = buffer.sliced(holdFrom, end - holdFrom);
        if (open == -1)
            return passed;
        inside = true;
        rest = buffer.mid(open + thinkOpen.size());
    }
}

QString StreamedCleanup::ThinkingBlocks::finish()
{
    // A block still open drops the rest of the reply; what stood before it stays.
    inside = false;
    insideTail.clear();
    return std::exchange(held, QString());
}

QString StreamedCleanup::StrayClose::take(QStringView in, bool& restarted)
{
    if (found)
        return in.toString();
    QString buffer = held;
    buffer.append(in);
    const qsizetype mark = buffer.indexOf(thinkClose);
    if (mark != -1) {
        found = true;
        held.clear();
        restarted = true;
        return buffer.mid(mark + thinkClose.size());
    }
    const qsizetype keep = std::max<qsizetype>(0, buffer.size() - (thinkClose.size() - 1));
    held = buffer.mid(keep);
    return buffer.left(keep);
}

QString StreamedCleanup::StrayClose::finish()
{
    return std::exchange(held, QString());
}

QString StreamedCleanup::TagRemoval::take(QStringView in)
{
    QString buffer = held;
    buffer.append(in);
    QString passed;
    qsizetype from = 0;
    for (qsizetype at = buffer.indexOf(tag); at != -1; at = buffer.indexOf(tag, from)) {
        passed += QStringView(buffer).sliced(from, at - from);
        from = at + tag.size();
    }
    const qsizetype keep = std::max(from, buffer.size() - (tag.size() - 1));
    passed += QStringView(buffer).sliced(from, keep - from);
    held = buffer.mid(keep);
    return passed;
}

QString StreamedCleanup::TagRemoval::finish()
{
    return std::exchange(held, QString());
}

StreamedCleanup::Stages StreamedCleanup::initialStages()
{
    Stages stages;
    stages.textOpen.tag = textOpen;
    stages.textClose.tag = textClose;
    return stages;
}

void StreamedCleanup::passOn(Stages& stages, QStringView text, Kept& kept, bool& restarted)
{
    bool found = false;
    const QString afterStray = stages.strayClose.take(text, found);
    if (found) {
        // Everything before the stray mark is void, down every later stage.
        restarted = true;
        stages.textOpen.held.clear();
        stages.textClose.held.clear();
        kept.clear();
    }
    kept.append(stages.textClose.take(stages.textOpen.take(afterStray)));
}

void StreamedCleanup::append(QStringView piece)
{
    bool restarted = false;
    passOn(m_stages, m_stages.thinking.take(piece), m_kept, restarted);
}

void StreamedCleanup::clear()
{
    m_stages = initialStages();
    m_kept.clear();
}

QString StreamedCleanup::cleaned() const
{
    // Where the reply would stand if it ended now, worked out on copies of the stages.
    Stages stages = m_stages;
    Kept pending;
    bool restarted = false;
    passOn(stages, stages.thinking.finish(), pending, restarted);
    pending.append(stages.textClose.take(stages.textOpen.take(stages.strayClose.finish())));
    pending.append(stages.textClose.take(stages.textOpen.finish()));
    pending.append(stages.textClose.finish());

    const Whole whole(restarted ? nullptr : &m_kept, pending);
    Narrowing kept(whole);
    kept.dropFence();
    kept.dropLeadIn();
    kept.dropQuotes();
    return kept.text();
}

} // namespace scrivlet
