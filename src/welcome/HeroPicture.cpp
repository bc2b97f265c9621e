/*
 * Paints up to three centred layers, each over the last: the dashed ring, the gradient circle and
 * the mascot, in a widget fixed to the largest of the three sides.
 */
#include "welcome/HeroPicture.h"

#include "ui/AccessibilityHidden.h"
#include "ui/Logo.h"
#include "ui/ThemePalette.h"

#include <QPainter>

#include <algorithm>

namespace scrivlet {

HeroPicture::HeroPicture(double ringSide, double circleSide, double mascotSide, QWidget* parent)
    : QWidget(parent)
    , m_ringSide(ringSide)
    , m_circleSide(circleSide)
    , m_mascotSide(mascotSide)
{
    // sizeHint reads the three sides, which the initialiser list has already set.
    setFixedSize(sizeHint());
    hideFromAccessibility(this);
}

QSize HeroPicture::sizeHint() const
{
    const int side = qCeil(std::max({m_ringSide, m_circleSide, m_mascotSide}));
    return QSize(side, side);
}

void HeroPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const auto square
        = [&centre](double side) { return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side); };
    const ThemePalette palette = ThemePalettes::current();

    if (m_ringSide > 0) {
        // A one-point line drawn inside the ring's bounds, 4 on and 6 off.
        QColor sky = palette.sky.resolved();
        sky.setAlphaF(0.35);
        QPen pen(sky, 1);
        pen.setDashPattern({4, 6});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen straddles the outline by half a point on each side: a ring of 100 is drawn at
        // 99, so its outer edge lands on 100.
        painter.drawEllipse(square(m_ringSide - 1));
    }

    const QRectF circle = square(m_circleSide);
    // Clears the ring's dashed pen, which would otherwise outline the circle too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemePalettes::heroGradient(circle));
    painter.drawEllipse(circle);

    Pictures::paintMascot(painter, square(m_mascotSide));
}

} // namespace scrivlet
