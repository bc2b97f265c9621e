/*
 * Paints a line one pixel high across its width, multiplying the palette colour's own alpha by the
 * opacity: alpha 0.5 at opacity 0.5 gives 0.25.
 */
#include "ui/Divider.h"

#include "ui/ThemePalette.h"

#include <QPainter>

namespace scrivlet {

Divider::Divider(double opacity, QWidget* parent)
    : QWidget(parent)
    , m_opacity(opacity)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QColor line = ThemePalettes::current().line.resolved();
    line.setAlphaF(line.alphaF() * m_opacity);
    QPainter(this).fillRect(rect(), line);
}

} // namespace scrivlet
