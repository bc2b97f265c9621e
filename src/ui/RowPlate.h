#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace scrivlet {

// How the rows of every list show that they are chosen and that they have the keyboard's focus:
// the chosen row lies on a rounded plate in the accent; the focus is a 2-point ring, in the focus
// colour (FocusColor.h) along the edge of a row that is not chosen, and inside the plate of one
// that is, a little in from its edge, in white or black, whichever stands out from the plate by
// 3:1 (WCAG). So the focus on the chosen row is a ring of its own, never the plate again.
void paintRowPlate(QPainter& painter, const QRectF& row, double radius, bool selected, bool focused);

// The colour of the ring inside a chosen row's plate of colour `plate`.
QColor focusMarkColorOn(const QColor& plate);

} // namespace scrivlet
