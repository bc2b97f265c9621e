/*
 * Strokes a rounded ring just inside an edge and leaves the painter's state as it was.
 */
#include "ui/FocusMark.h"

#include <QPainter>

namespace scrivlet {

void paintFocusMark(QPainter& painter, const QRectF& edge, double radius, const QColor& color)
{
    constexpr double width = 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so a path 1 inside the edge paints from 0 to 2.
    const double half = width / 2;
    painter.drawRoundedRect(edge.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

} // namespace scrivlet
