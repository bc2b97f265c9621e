#pragma once

#include <QColor>

namespace scrivlet {

// The colour at an opacity between 0 and 1, whatever its own alpha was.
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace scrivlet
