/*
 * Paints two fixed pictures from simple shapes in 64-unit coordinates. Each one saves the
 * painter's state, lets a shared helper set up the grid, draws from back to front and restores, so
 * the caller's transform, pen and brush come back unchanged.
 */
#include "ui/Logo.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace Pictures {

namespace {

// Both pictures are drawn on a 64 by 64 grid, scaled to fit the square in the middle of `rect`.
void onGrid(QPainter& painter, const QRectF& rect)
{
    const double side = std::min(rect.width(), rect.height());
    // This moves in the caller's units, so it has to come before the scaling: a 100 by 64
    // rectangle at (0, 0) gives a side of 64 and a left inset of 18.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 64, side / 64);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
}

QPolygonF polygon(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

} // namespace

void paintLogo(QPainter& painter, const QRectF& rect)
{
    painter.save();
    onGrid(painter, rect);
    painter.setBrush(QColor(0x3A, 0x7B, 0xD5));
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    painter.setBrush(Qt::white);
    painter.drawPolygon(polygon({{18, 44}, {38, 20}, {46, 28}, {26, 52}, {16, 54}}));
    painter.drawPolygon(polygon({{40, 18}, {44, 14}, {52, 22}, {48, 26}}));
    painter.restore();
}

void paintMascot(QPainter& painter, const QRectF& rect)
{
    painter.save();
    onGrid(painter, rect);
    // A round friend holding the program's pen.
    painter.setBrush(QColor(0x47, 0xAE, 0xD8));
    painter.drawEllipse(QRectF(8, 10, 48, 46));
    painter.setBrush(QColor(0x8F, 0xD3, 0xEE));
    painter.drawEllipse(QRectF(16, 30, 32, 22));
    painter.setBrush(QColor(0x1F, 0x2A, 0x37));
    painter.drawEllipse(QRectF(22, 24, 6, 7));
    painter.drawEllipse(QRectF(36, 24, 6, 7));
    painter.setPen(QPen(QColor(0x1F, 0x2A, 0x37), 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, counterclockwise from three o'clock: 200 through 270
    // to 340 is the lower part of the ellipse, a smile.
    painter.drawArc(QRectF(26, 32, 12, 9), 200 * 16, 140 * 16);
    // Without this the white shape would get the smile's outline too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(polygon({{44, 50}, {56, 36}, {61, 41}, {49, 55}, {43, 56}}));
    painter.restore();
}

} // namespace Pictures

} // namespace scrivlet
