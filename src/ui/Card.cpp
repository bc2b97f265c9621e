/*
 * Stacks rows in a vertical layout without gaps and paints the rounded box behind them, reading
 * the palette at each paint.
 */
#include "ui/Card.h"

#include "ui/ThemePalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr double cornerRadius = 10;

} // namespace

Card::Card(double padding, QWidget* parent)
    : QWidget(parent)
{
    m_rows = new QVBoxLayout(this);
    // The fraction is cut off: a padding of 7.5 insets by 7.
    const int inset = int(padding);
    m_rows->setContentsMargins(inset, inset, inset, inset);
    m_rows->setSpacing(0);
}

void Card::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

void Card::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the edge.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, cornerRadius, cornerRadius);
    painter.fillPath(path, palette.card.resolved());
    // The pen straddles the path: on a card 100 wide the path runs from 0.5 to 99.5, so the line
    // covers 0 to 1 and 99 to 100.
    painter.setPen(QPen(palette.line.resolved(), 1));
    painter.drawPath(path);
}

} // namespace scrivlet
