#pragma once

#include <QFont>

namespace scrivlet {

// The system font at a size in layout points. Those are device-independent pixels, while
// Qt sizes fonts in typographic points of 1/72 inch at 96 such pixels per inch.
QFont systemFont(double points, QFont::Weight weight = QFont::Normal);

} // namespace scrivlet
