#include "palette/StreamingText.h"

#include "palette/ColorOpacity.h"
#include "ui/Fonts.h"
#include "ui/ThemePalette.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace scrivlet {

namespace {

constexpr double lineSpacing = 4;
const QString caret = QStringLiteral(" ▍");
// The scroll area asks at two widths; a third keeps a passing question from dropping either.
constexpr std::size_t widthsKept = 3;
constexpr qsizetype upToDate = std::numeric_limits<qsizetype>::max();

QFont textFont()
{
    return systemFont(13.5);
}

QTextOption lineOption(bool rightToLeft, QTextOption::WrapMode wrap)
{
    QTextOption option;
    option.setWrapMode(wrap);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

} // namespace

double StreamingText::Lines::height() const
{
    return lines.empty() ? 0 : lines.back().top + lines.back().height;
}

StreamingText::StreamingText(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Lines stay where they are as the text grows below them: growing paints only what is new.
    setAttribute(Qt::WA_StaticContents);
}

namespace {

// The first line to lay out again after a change at `changedFrom`: the line that reaches it, or
// two lines before it, since a word shortened there may now fit at the end of an earlier line.
template <typename Lines> qsizetype firstStaleLine(const Lines& lines, qsizetype changedFrom)
{
    const auto reaching = std::lower_bound(lines.begin(), lines.end(), changedFrom,
        [](const auto& line, qsizetype at) { return line.start + line.length < at; });
    return std::max<qsizetype>(0, qsizetype(reaching - lines.begin()) - 2);
}

} // namespace

void StreamingText::setText(const QString& text)
{
    if (m_text == text)
        return;
    const qsizetype common
        = std::mismatch(m_text.cbegin(), m_text.cend(), text.cbegin(), text.cend()).first - m_text.cbegin();
    double changedTop = 0;
    for (Lines& lines : m_widths) {
        lines.changedFrom = std::min(lines.changedFrom, common);
        if (lines.width == width()) {
            const qsizetype stale = firstStaleLine(lines.lines, lines.changedFrom);
            changedTop = stale < qsizetype(lines.lines.size()) ? lines.lines[stale].top : lines.height();
        }
    }
    m_text = text;
    ++m_work.texts;
    updateGeometry();
    const int top = int(std::floor(changedTop));
    update(0, top, width(), std::max(0, height() - top));
}

QString StreamingText::shownPart(qsizetype from, qsizetype to) const
{
    const qsizetype textSize = m_text.size();
    if (to <= textSize)
        return m_text.mid(from, to - from);
    QString part = from < textSize ? m_text.mid(from) : QString();
    const qsizetype caretFrom = std::max(from, textSize) - textSize;
    return part.append(QStringView(caret).sliced(caretFrom, to - textSize - caretFrom));
}

const StreamingText::Lines& StreamingText::linesAt(int width) const
{
    auto found
        = std::find_if(m_widths.begin(), m_widths.end(), [width](const Lines& lines) { return lines.width == width; });
    if (found == m_widths.end()) {
        if (m_widths.size() >= widthsKept) {
            m_widths.erase(std::min_element(m_widths.begin(), m_widths.end(),
                [](const Lines& one, const Lines& other) { return one.lastUse < other.lastUse; }));
        }
        Lines fresh;
        fresh.width = width;
        m_widths.push_back(fresh);
        found = m_widths.end() - 1;
    }
    found->lastUse = ++m_uses;
    if (found->changedFrom != upToDate) {
        layOutFrom(*found, firstStaleLine(found->lines, found->changedFrom));
        found->changedFrom = upToDate;
    }
    return *found;
}

void StreamingText::layOutFrom(Lines& lines, qsizetype lineIndex) const
{
    qsizetype position = 0;
    double top = 0;
    bool rightToLeft = false;
    if (lineIndex < qsizetype(lines.lines.size())) {
        const Line& first = lines.lines[lineIndex];
        position = first.start;
        top = first.top;
        rightToLeft = first.rightToLeft;
    }
    lines.lines.resize(lineIndex);
    const QFont font = textFont();
    const qsizetype shownSize = m_text.size() + caret.size();
    // Line breaks of the reply end paragraphs: each is laid out on its own, from its start or from
    // the line of it that changed.
    while (true) {
        const qsizetype lineBreak = m_text.indexOf(u'\n', position);
        const qsizetype paragraphEnd = lineBreak == -1 ? shownSize : lineBreak;
        const QString paragraph = shownPart(position, paragraphEnd);
        // The direction of a paragraph is its first strong character's; one taken up in the
        // middle keeps the direction it had.
        if (position == 0 || m_text.at(position - 1) == u'\n')
            rightToLeft = paragraph.isRightToLeft();
        QTextLayout layout(paragraph, font);
        layout.setTextOption(lineOption(rightToLeft, QTextOption::WrapAtWordBoundaryOrAnywhere));
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, lines.width));
            lines.lines.push_back({position + line.textStart(), line.textLength(), top, line.height(), rightToLeft});
            top += line.height() + lineSpacing;
            ++m_work.lines;
        }
        layout.endLayout();
        m_work.characters += paragraph.size();
        if (lineBreak == -1)
            return;
        position = lineBreak + 1;
    }
}

int StreamingText::heightForWidth(int width) const
{
    return int(std::ceil(linesAt(width).height()));
}

QSize StreamingText::sizeHint() const
{
    // Asked at the width last laid out: a hint never lays the whole text out at a width of its own.
    constexpr int hintWidth = 400;
    const auto latest = std::max_element(m_widths.begin(), m_widths.end(),
        [](const Lines& one, const Lines& other) { return one.lastUse < other.lastUse; });
    return QSize(hintWidth, heightForWidth(latest == m_widths.end() ? hintWidth : latest->width));
}

void StreamingText::resizeEvent(QResizeEvent* event)
{
    // Another width wraps every line anew.
    if (event->size().width() != event->oldSize().width())
        update();
}

void StreamingText::paintEvent(QPaintEvent* event)
{
    const Lines& lines = linesAt(width());
    const QRect area = event->rect();
    const ThemePalette palette = ThemePalettes::current();
    QTextCharFormat ink;
    ink.setForeground(withOpacity(palette.ink.resolved(), 0.85));
    QTextCharFormat mark;
    mark.setForeground(palette.accent.resolved());
    const QFont font = textFont();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto line = std::lower_bound(lines.lines.begin(), lines.lines.end(), area.top(),
        [](const Line& each, int top) { return each.top + each.height < top; });
    for (; line != lines.lines.end() && line->top <= area.bottom(); ++line) {
        // Each line in view is shaped on its own, as it was broken.
        const QString text = shownPart(line->start, line->start + line->length);
        QTextLayout layout(text, font);
        layout.setTextOption(lineOption(line->rightToLeft, QTextOption::NoWrap));
        const int caretFrom = int(std::clamp(m_text.size() - line->start, qsizetype(0), line->length));
        QList<QTextLayout::FormatRange> formats;
        if (caretFrom > 0)
            formats.append({0, caretFrom, ink});
        if (caretFrom < line->length)
            formats.append({caretFrom, int(line->length) - caretFrom, mark});
        layout.setFormats(formats);
        layout.beginLayout();
        if (QTextLine shaped = layout.createLine(); shaped.isValid())
            shaped.setLineWidth(width());
        layout.endLayout();
        layout.draw(&painter, QPointF(0, line->top));
        ++m_work.lines;
        m_work.characters += text.size();
    }
}

} // namespace scrivlet
