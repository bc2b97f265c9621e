/*
 * Paints one symbol in the middle of a fixed frame, over a filled circle when a circle colour was
 * given and over a hover shade otherwise; paintEvent() calls the colour functions and hands the
 * symbol itself to SymbolImage.
 */
#include "ui/SymbolButton.h"

#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QPainter>

namespace scrivlet {

// symbolColor must hold a function, since each paint calls it unchecked; circleColor may be empty,
// which means no circle.
SymbolButton::SymbolButton(const QString& symbol, double symbolSize, QSize frame, ColorSource symbolColor,
    ColorSource circleColor, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_frame(frame)
    , m_symbolColor(std::move(symbolColor))
    , m_circleColor(std::move(circleColor))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Repaints on entering and leaving, for the hover shade.
    setAttribute(Qt::WA_Hover);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    // The size hint is the frame whatever the symbol, so a repaint is enough.
    update();
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.6);
    const QRectF frame(QPointF(0, 0), QSizeF(m_frame));
    // Centres the frame, should the widget be given a size other than its hint.
    const QRectF area(QPointF((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame.size());
    if (m_circleColor) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_circleColor());
        painter.drawEllipse(area);
    } else if (underMouse() && isEnabled()) {
        // Under the pointer a faint round shade of the ink shows the button is there to press.
        QColor shade = ThemePalettes::current().ink.resolved();
        shade.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(area);
    }
    const QRectF symbolRect(
        area.center() - QPointF(m_symbolSize / 2, m_symbolSize / 2), QSizeF(m_symbolSize, m_symbolSize));
    SymbolImage::paint(painter, symbolRect, m_symbol, m_symbolColor());
}

} // namespace scrivlet
