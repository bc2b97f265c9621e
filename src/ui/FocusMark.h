#pragma once

#include "ui/FocusColor.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace scrivlet {

// The mark of the keyboard's focus on a painted control: a ring 2 points wide along the inside of
// `edge`, its line rounded by `radius` at the corners, in the focus colour unless told otherwise.
void paintFocusMark(QPainter& painter, const QRectF& edge, double radius, const QColor& color = focusMarkColor());

} // namespace scrivlet
