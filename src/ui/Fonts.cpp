/*
 * Derives fonts from the application's own.
 */
#include "ui/Fonts.h"

#include <QGuiApplication>

namespace scrivlet {

QFont systemFont(double points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // For example, 16 layout points become 12 typographic ones.
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

} // namespace scrivlet
