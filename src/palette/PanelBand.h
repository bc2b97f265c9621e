#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace scrivlet {

// A band across the top or bottom of a rounded panel (the palette's header and footer): filled
// with `color`, its two outer corners rounded like the panel's, the inner ones square.
enum class PanelEdge { Top, Bottom };
void paintPanelBand(QPainter& painter, const QRectF& rect, PanelEdge edge, double cornerRadius, const QColor& color);

} // namespace scrivlet
