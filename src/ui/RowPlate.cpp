#include "ui/RowPlate.h"

#include "ui/FocusColor.h"
#include "ui/ThemePalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace scrivlet {

namespace {

constexpr double ringWidth = 2;
// The band of the plate left outside the ring inside a chosen row.
constexpr double plateBand = 2;

} // namespace

QColor focusMarkColorOn(const QColor& plate)
{
    const QColor white(Qt::white);
    return contrastRatio(white, plate) >= focusMarkContrast ? white : QColor(Qt::black);
}

void paintRowPlate(QPainter& painter, const QRectF& row, double radius, bool selected, bool focused)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ThemePalettes::current().accent.resolved();
    if (selected) {
        QPainterPath plate;
        plate.addRoundedRect(row, radius, radius);
        painter.fillPath(plate, accent);
    }
    if (focused) {
        const double inset = (selected ? plateBand : 0) + ringWidth / 2;
        painter.setPen(QPen(selected ? focusMarkColorOn(accent) : focusMarkColor(), ringWidth));
        painter.setBrush(Qt::NoBrush);
        const double ringRadius = std::max(0.0, radius - inset + ringWidth / 2);
        painter.drawRoundedRect(row.adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
    }
    painter.restore();
}

} // namespace scrivlet
