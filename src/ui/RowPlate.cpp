/*
 * Paints a list row's state in two steps, the accent plate first and the focus ring over it, so a
 * row that is both chosen and focused keeps both marks visible.
 */
#include "ui/RowPlate.h"

#include "ui/FocusColor.h"
#include "ui/FocusMark.h"
#include "ui/ThemePalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace scrivlet {

namespace {

// The band of the plate left outside the ring inside a chosen row.
constexpr double plateBand = 2;

} // namespace

QColor focusMarkColorOn(const QColor& plate)
{
    // White wins as soon as it reaches the needed contrast, even where black would contrast more.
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
        // Ring and radius move in together, which keeps the curves concentric: radius 6 gives 4,
        // and a radius under 2 stops at 0.
        const double band = selected ? plateBand : 0;
        paintFocusMark(painter, row.adjusted(band, band, -band, -band), std::max(0.0, radius - band),
            selected ? focusMarkColorOn(accent) : focusMarkColor());
    }
    painter.restore();
}

} // namespace scrivlet
