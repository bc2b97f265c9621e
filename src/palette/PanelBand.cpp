/*
 * Fills a header or footer band by uniting a fully rounded rectangle with a plain one over its
 * inner half.
 */
#include "palette/PanelBand.h"

#include <QPainter>
#include <QPainterPath>

namespace scrivlet {

void paintPanelBand(QPainter& painter, const QRectF& rect, PanelEdge edge, double cornerRadius, const QColor& color)
{
    QPainterPath band;
    band.addRoundedRect(rect, cornerRadius, cornerRadius);
    // The half away from the panel's edge is square.
    QPainterPath inner;
    // In a top band 40 high the plain part spans 20 to 40, which squares the lower corners.
    inner.addRect(edge == PanelEdge::Top ? rect.adjusted(0, rect.height() / 2, 0, 0)
                                         : rect.adjusted(0, 0, 0, -rect.height() / 2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(band.united(inner), color);
    painter.restore();
}

} // namespace scrivlet
