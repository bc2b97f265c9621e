#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace scrivlet {

// Pictures are named by symbol ("checkmark.circle.fill", the names actions store). Each becomes the
// desktop icon theme's symbolic icon of the same meaning, drawn in one colour; where the theme has
// none, a simple drawing of the symbol's shape stands in.
namespace SymbolImage {

// The freedesktop icon name for a symbol, or empty when the table has none.
QString iconName(const QString& symbol);

// Paints the symbol into `rect`, in `color`.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);

} // namespace SymbolImage
} // namespace scrivlet
