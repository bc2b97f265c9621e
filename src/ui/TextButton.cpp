/*
 * Draws a flat button by hand: the text from the left edge, the optional symbol right after it,
 * and a line at the bottom while focused. The size hint reserves the room that the painting uses,
 * so the two sets of numbers must change together.
 */
#include "ui/TextButton.h"

#include "ui/Fonts.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"

#include <QPainter>

namespace scrivlet {

TextButton::TextButton(const QString& text, const QString& symbol, ColorSource color, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(std::move(color))
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(systemFont(11.5));
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize TextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 16 covers the gap of 3 and the symbol's 12 drawn in paintEvent(), with 1 to spare.
    const int symbol = m_symbol.isEmpty() ? 0 : 16;
    return QSize(metrics.horizontalAdvance(text()) + symbol + 2, metrics.height() + 4);
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color();
    // Set before any drawing, so the text, symbol and focus line all fade while pressed.
    if (isDown())
        painter.setOpacity(0.7);
    painter.setFont(font());
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_symbol.isEmpty()) {
        const double x = QFontMetricsF(font()).horizontalAdvance(text()) + 3;
        SymbolImage::paint(painter, QRectF(x, (height() - 12) / 2.0, 12, 12), m_symbol, color);
    }
    if (hasFocus()) {
        painter.setPen(QPen(color, 1, Qt::DotLine));
        painter.drawLine(QPointF(0, height() - 1), QPointF(width(), height() - 1));
    }
}

} // namespace scrivlet
