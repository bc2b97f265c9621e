/*
 * Wraps items into rows and answers Qt's size questions from the same arithmetic. The size queries
 * run the items' hints through measure(), while setGeometry() runs them through place(); the two
 * walk the rows alike, and their wrap tests must stay in step, or the height promised to Qt would
 * not match the rows laid out. Adding or taking an item invalidates the layout, so Qt asks again.
 */
#include "ui/FlowLayout.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace scrivlet {

FlowLayout::FlowLayout(double spacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes them here; the widgets they stand for are not deleted
    // with them.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QSizeF FlowLayout::measure(const QList<QSizeF>& items, std::optional<double> widthLimit, double spacing)
{
    const double limit = widthLimit.value_or(std::numeric_limits<double>::infinity());
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    double widest = 0;
    for (const QSizeF& item : items) {
        // With a limit of 100 and a spacing of 10, two items 45 wide share a row (55 + 45 = 100),
        // while a second one of 46 wraps.
        if (x > 0 && x + item.width() > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += item.width() + spacing;
        // x already includes the gap after this item, which is no part of the row's width.
        widest = std::max(widest, x - spacing);
        rowHeight = std::max(rowHeight, item.height());
    }
    return {std::min(widest, limit), y + rowHeight};
}

QList<QRectF> FlowLayout::place(const QRectF& bounds, const QList<QSizeF>& items, double spacing)
{
    QList<QRectF> placed;
    double x = bounds.left();
    double y = bounds.top();
    double rowHeight = 0;
    for (const QSizeF& item : items) {
        // The same wrap test as in measure(), counted from the left bound. An item wider than the
        // row keeps its full size here; setGeometry() narrows it.
        if (x + item.width() > bounds.right() && x > bounds.left()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        placed.append(QRectF(QPointF(x, y), item));
        x += item.width() + spacing;
        rowHeight = std::max(rowHeight, item.height());
    }
    return placed;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // The null past the end is also what stops the destructor's loop.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QSizeF> FlowLayout::itemSizes() const
{
    // Hidden widgets take no place.
    QList<QSizeF> sizes;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            sizes.append(QSizeF(item->sizeHint()));
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const double inner = width - margins.left() - margins.right();
    // Rounded up, so that a fractional height never cuts the last row.
    return int(std::ceil(measure(itemSizes(), inner, m_spacing).height())) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Without a limit nothing wraps: the preferred size is a single row.
    const QSizeF size = measure(itemSizes(), std::nullopt, m_spacing);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())))
        + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // Narrow enough for the widest item alone on its row, at its own minimum.
    double widest = 0;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            widest = std::max(widest, double(item->minimumSize().width()));
    }
    const QMargins margins = contentsMargins();
    const int width = int(std::ceil(widest)) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRectF inner = QRectF(rect).marginsRemoved(QMarginsF(contentsMargins()));
    const QList<QRectF> placed = place(inner, itemSizes(), m_spacing);
    // Counts the items that are not empty, since itemSizes() left the others out: with the second
    // of three hidden, the third takes placed[1].
    qsizetype next = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QRectF area = placed[next++];
        // In a row of 100, an item whose hint is 150 gets 100, or 120 if that is its minimum, and
        // then sticks out.
        if (area.width() > inner.width())
            area.setWidth(std::max(inner.width(), double(item->minimumSize().width())));
        item->setGeometry(area.toRect());
    }
}

} // namespace scrivlet
