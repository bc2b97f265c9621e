#pragma once

class QWidget;

namespace scrivlet {

// Keeps a decorative widget (a tile, a picture) out of what screen readers announce: the row
// around it carries the label.
void hideFromAccessibility(QWidget* widget);

} // namespace scrivlet
