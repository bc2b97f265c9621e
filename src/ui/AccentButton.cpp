#include "ui/AccentButton.h"

#include "ui/Fonts.h"
#include "ui/Spinner.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double horizontalPadding = 12;
constexpr double verticalPadding = 6;
constexpr double cornerRadius = 7;
constexpr double symbolSpacing = 5;
constexpr double trailingSide = 12;
// Below the plate, where its shadow falls.
constexpr double shadowRoom = 1;

QFont labelFont()
{
    return systemFont(12.5, QFont::DemiBold);
}

// The return key's arrow has no icon in the freedesktop set; the key's own glyph reads the same.
void paintTrailing(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color)
{
    if (symbol == QLatin1String("return")) {
        painter.setPen(color);
        painter.setFont(labelFont());
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("↩"));
        return;
    }
    SymbolImage::paint(painter, rect, symbol, color);
}

} // namespace

AccentButton::AccentButton(const QString& text, bool prominent, QWidget* parent)
    : QAbstractButton(parent)
    , m_prominent(prominent)
{
    setText(text);
    setFont(labelFont());
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void AccentButton::setLeadingSymbol(const QString& symbol, double symbolSize, double frameSide)
{
    m_leadingSymbol = symbol;
    m_leadingSymbolSize = symbolSize;
    m_leadingFrame = frameSide;
    updateGeometry();
    update();
}

void AccentButton::setTrailingSymbol(const QString& symbol)
{
    m_trailingSymbol = symbol;
    updateGeometry();
    update();
}

void AccentButton::setDisabledOpacity(double opacity)
{
    if (opacity == m_disabledOpacity)
        return;
    m_disabledOpacity = opacity;
    update();
}

void AccentButton::setLabelColor(std::optional<ThemeColor> color)
{
    m_labelColor = color;
    update();
}

void AccentButton::setBusy(bool busy, double frameSide)
{
    if (busy == m_busy && frameSide == m_busyFrame)
        return;
    m_busy = busy;
    m_busyFrame = frameSide;
    if (busy && !m_spinner)
        m_spinner = new Spinner(frameSide, this);
    if (m_spinner) {
        m_spinner->setFixedSize(int(std::ceil(frameSide)), int(std::ceil(frameSide)));
        m_spinner->setVisible(busy);
    }
    placeSpinner();
    updateGeometry();
    update();
}

void AccentButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void AccentButton::placeSpinner()
{
    if (m_spinner && m_busy)
        m_spinner->move(leadingFrame().topLeft().toPoint());
}

QRectF AccentButton::leadingFrame() const
{
    const double contentWidth = sizeHint().width() - 2 * horizontalPadding;
    const double x = (width() - contentWidth) / 2;
    const double middle = (height() - shadowRoom) / 2.0;
    const double side = leadingFrameSide();
    return QRectF(x, middle - side / 2, side, side);
}

double AccentButton::textWidth() const
{
    return text().isEmpty() ? 0 : QFontMetricsF(labelFont()).horizontalAdvance(text());
}

QSize AccentButton::sizeHint() const
{
    double width = textWidth();
    double height = QFontMetricsF(labelFont()).height();
    if (hasLeadingFrame()) {
        width += leadingFrameSide() + (text().isEmpty() ? 0 : symbolSpacing);
        height = std::max(height, leadingFrameSide());
    }
    if (!m_trailingSymbol.isEmpty())
        width += symbolSpacing + trailingSide;
    return QSize(
        int(std::ceil(width + 2 * horizontalPadding)), int(std::ceil(height + 2 * verticalPadding + shadowRoom)));
}

void AccentButton::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled, the whole button fades; pressed, only its fill does.
    if (!isEnabled())
        painter.setOpacity(m_disabledOpacity);

    const QRectF plate = QRectF(rect()).adjusted(0, 0, 0, -shadowRoom);
    QPainterPath shape;
    shape.addRoundedRect(plate, cornerRadius, cornerRadius);
    QColor shadow = m_prominent ? palette.accent.resolved() : QColor(Qt::black);
    shadow.setAlphaF(m_prominent ? 0.25f : 0.04f);
    painter.fillPath(shape.translated(0, 1), shadow);
    QColor fill = m_prominent ? palette.accent.resolved() : palette.card.resolved();
    if (isDown())
        fill.setAlphaF(0.8f);
    painter.fillPath(shape, fill);
    if (!m_prominent) {
        QPainterPath border;
        border.addRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        painter.setPen(QPen(palette.line.resolved(), 1));
        painter.drawPath(border);
        painter.setPen(Qt::NoPen);
    }
    if (hasFocus()) {
        QColor ring = palette.accent.resolved();
        ring.setAlphaF(0.55f);
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(plate.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
        painter.setPen(Qt::NoPen);
    }
    const QColor ink = m_labelColor ? m_labelColor->resolved()
        : m_prominent               ? QColor(Qt::white)
                                    : palette.ink.resolved();

    // The content is centred as one row: leading symbol, text, trailing symbol.
    const double contentWidth = sizeHint().width() - 2 * horizontalPadding;
    double x = (width() - contentWidth) / 2;
    const double middle = plate.height() / 2.0;
    if (hasLeadingFrame()) {
        // While busy the spinner, a child, turns in the frame.
        if (!m_busy) {
            const QRectF frame(x, middle - m_leadingFrame / 2, m_leadingFrame, m_leadingFrame);
            const QRectF symbol(frame.center() - QPointF(m_leadingSymbolSize / 2, m_leadingSymbolSize / 2),
                QSizeF(m_leadingSymbolSize, m_leadingSymbolSize));
            SymbolImage::paint(painter, symbol, m_leadingSymbol, ink);
        }
        x += leadingFrameSide() + (text().isEmpty() ? 0 : symbolSpacing);
    }
    if (!text().isEmpty()) {
        painter.setPen(ink);
        painter.setFont(labelFont());
        const QRectF textRect(x, 0, textWidth() + 1, plate.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        x += textWidth();
    }
    if (!m_trailingSymbol.isEmpty())
        paintTrailing(painter, QRectF(x + symbolSpacing, middle - trailingSide / 2, trailingSide, trailingSide),
            m_trailingSymbol, ink);
}

} // namespace scrivlet
