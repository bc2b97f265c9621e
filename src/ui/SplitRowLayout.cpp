/*
 * Arranges two groups of layout items, one at each end of a row, and drops the second to its own
 * row when they do not fit side by side. groupSize() measures a group from the size hints of its
 * shown items, and splitsAt() compares both groups with the width. heightForWidth() and
 * setGeometry() both ask splitsAt() with the full width, margins included, so the height promised
 * and the placement agree. Adding or taking an item invalidates the layout.
 */
#include "ui/SplitRowLayout.h"

#include <QWidget>

#include <algorithm>

namespace scrivlet {

SplitRowLayout::SplitRowLayout(int spacing, QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

SplitRowLayout::~SplitRowLayout()
{
    // The layout owns its items but not the widgets inside them: deleting a QWidgetItem leaves its
    // widget to the widget's parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void SplitRowLayout::addLeading(QWidget* widget)
{
    addChildWidget(widget);
    m_leading.append(new QWidgetItem(widget));
    invalidate();
}

void SplitRowLayout::addTrailing(QWidget* widget)
{
    addChildWidget(widget);
    m_trailing.append(new QWidgetItem(widget));
    invalidate();
}

void SplitRowLayout::addItem(QLayoutItem* item)
{
    m_leading.append(item);
    invalidate();
}

QLayoutItem* SplitRowLayout::itemAt(int index) const
{
    if (index < 0)
        return nullptr;
    if (index < m_leading.size())
        return m_leading[index];
    // Both groups share one index range, leading items first: with 2 leading and 3 trailing items,
    // index 3 is trailing item 1. Past the end the result is null, which Qt's loops over layout
    // items rely on to stop.
    index -= int(m_leading.size());
    return index < m_trailing.size() ? m_trailing[index] : nullptr;
}

QLayoutItem* SplitRowLayout::takeAt(int index)
{
    QLayoutItem* item = nullptr;
    if (index >= 0 && index < m_leading.size())
        item = m_leading.takeAt(index);
    else if (index >= m_leading.size() && index < count())
        item = m_trailing.takeAt(index - m_leading.size());
    if (item)
        invalidate();
    return item;
}

QSize SplitRowLayout::groupSize(const QList<QLayoutItem*>& group) const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : group) {
        // The item of a hidden widget reports itself empty; it then takes neither width nor a gap.
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    return {width + spacing() * std::max(0, shown - 1), height};
}

bool SplitRowLayout::splitsAt(int width) const
{
    const QSize leading = groupSize(m_leading);
    const QSize trailing = groupSize(m_trailing);
    if (leading.width() == 0 || trailing.width() == 0)
        return false;
    const QMargins margins = contentsMargins();
    // With groups 120 and 90 wide, spacing 8 and no margins, a width of 218 still holds one row
    // and 217 splits.
    return leading.width() + spacing() + trailing.width() > width - margins.left() - margins.right();
}

int SplitRowLayout::heightForWidth(int width) const
{
    const QSize leading = groupSize(m_leading);
    const QSize trailing = groupSize(m_trailing);
    const QMargins margins = contentsMargins();
    const int rows = splitsAt(width) ? leading.height() + spacing() + trailing.height()
                                     : std::max(leading.height(), trailing.height());
    return rows + margins.top() + margins.bottom();
}

QSize SplitRowLayout::sizeHint() const
{
    const QSize leading = groupSize(m_leading);
    const QSize trailing = groupSize(m_trailing);
    const QMargins margins = contentsMargins();
    const int gap = leading.width() > 0 && trailing.width() > 0 ? spacing() : 0;
    return QSize(leading.width() + gap + trailing.width() + margins.left() + margins.right(),
        std::max(leading.height(), trailing.height()) + margins.top() + margins.bottom());
}

QSize SplitRowLayout::minimumSize() const
{
    // Narrow enough for the wider group alone on its row.
    const QMargins margins = contentsMargins();
    const int width
        = std::max(groupSize(m_leading).width(), groupSize(m_trailing).width()) + margins.left() + margins.right();
    // With both groups shown this width is too narrow for one row, so the height is that of two
    // rows.
    return {width, heightForWidth(width)};
}

void SplitRowLayout::placeGroup(const QList<QLayoutItem*>& group, int left, int top, int height)
{
    int x = left;
    for (QLayoutItem* item : group) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        item->setGeometry(QRect(QPoint(x, top + (height - size.height()) / 2), size));
        x += size.width() + spacing();
    }
}

void SplitRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QSize leading = groupSize(m_leading);
    const QSize trailing = groupSize(m_trailing);
    if (splitsAt(rect.width())) {
        placeGroup(m_leading, inner.left(), inner.top(), leading.height());
        // QRect::right() is left + width − 1, hence the + 1: the last trailing item ends exactly
        // at the inner edge.
        placeGroup(m_trailing, inner.right() + 1 - trailing.width(), inner.top() + leading.height() + spacing(),
            trailing.height());
    } else {
        const int height = std::max(leading.height(), trailing.height());
        placeGroup(m_leading, inner.left(), inner.top(), height);
        placeGroup(m_trailing, inner.right() + 1 - trailing.width(), inner.top(), height);
    }
}

} // namespace scrivlet
