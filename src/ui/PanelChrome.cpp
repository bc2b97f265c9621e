#include "ui/PanelChrome.h"

#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr double outerMargin = 1;
constexpr double cardOpacity = 0.72;
// No shadow sets the panel off from the window below (override-redirect and utility windows get
// none), so in the light look the edge is drawn a little stronger than the 0.1 it has over a shadow.
constexpr double edgeOpacity = 0.1;
constexpr double lightEdgeOpacity = 0.16;
constexpr double edgeWidth = 0.75;
// Stands in for the blurred backdrop: a light or dark frosted layer, mostly opaque so text stays
// readable over busy windows even without blur.
constexpr double backdropOpacity = 0.82;

QColor backdropColor(Appearance appearance)
{
    return appearance == Appearance::Dark ? QColor(0x2A, 0x2A, 0x2C) : QColor(0xEE, 0xEE, 0xF0);
}

QColor primaryTextColor(Appearance appearance)
{
    return appearance == Appearance::Dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

PanelChrome::PanelChrome(double cornerRadius, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    const int margin = int(outerMargin);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->addWidget(content);
}

QRectF PanelChrome::cardRect() const
{
    return QRectF(rect()).adjusted(outerMargin, outerMargin, -outerMargin, -outerMargin);
}

void PanelChrome::paintEvent(QPaintEvent*)
{
    const Appearance appearance = Theme::shared().appearance();
    const QRectF card = cardRect();
    QPainterPath shape;
    shape.addRoundedRect(card, m_cornerRadius, m_cornerRadius);

    // Opaque, the window is cut to the shape by a one-bit mask: fill all of it, so no pixel the mask
    // lets through is left unpainted (it would show black).
    QPainterPath filled = shape;
    if (!m_translucent) {
        filled = QPainterPath();
        filled.addRect(rect());
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(backdropColor(appearance), m_translucent ? backdropOpacity : 1.0));
    painter.drawPath(filled);
    painter.setBrush(withOpacity(ThemePalettes::current().card.resolved(), cardOpacity));
    painter.drawPath(filled);

    // The edge is stroked inside the shape: inset by half the line width.
    const double inset = edgeWidth / 2;
    QPainterPath edge;
    edge.addRoundedRect(card.adjusted(inset, inset, -inset, -inset), m_cornerRadius - inset, m_cornerRadius - inset);
    painter.setBrush(Qt::NoBrush);
    const double opacity = appearance == Appearance::Light ? lightEdgeOpacity : edgeOpacity;
    painter.setPen(QPen(withOpacity(primaryTextColor(appearance), opacity), edgeWidth));
    painter.drawPath(edge);
}

void PanelChrome::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_translucent = Theme::shared().isCompositing();
    updateWindowShape();
}

void PanelChrome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateWindowShape();
}

void PanelChrome::updateWindowShape()
{
    QWidget* panel = window();
    if (panel == this || !isVisible())
        return;
    if (m_translucent) {
        panel->clearMask();
        return;
    }
    // Without a compositor the transparent corners would show as black: cut them off.
    QPainterPath shape;
    shape.addRoundedRect(cardRect().translated(mapTo(panel, QPoint(0, 0))), m_cornerRadius, m_cornerRadius);
    panel->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace scrivlet
