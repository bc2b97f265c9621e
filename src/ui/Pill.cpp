/*
 * Measures and paints a capsule with an optional dot, an optional symbol and one line of text. The
 * static idealSize() and paint() work from plain arguments and the widget hands them its fields,
 * so a view that draws its own rows gets the same pill. textRoom() takes off the same parts that
 * idealSize() adds and paint() steps over, so a change to a part's width or spacing has to reach
 * all three. Colours are looked up from the style at paint time.
 */
#include "ui/Pill.h"

#include "ui/Fonts.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double horizontalPadding = 8;
constexpr double verticalPadding = 3;
constexpr double partSpacing = 4;
constexpr double dotSide = 6;
constexpr double symbolPoints = 9;

QFont pillFont()
{
    return systemFont(11, QFont::Medium);
}

// A 9-point symbol takes about the height of its capitals plus a little.
double symbolSide()
{
    // 9 * 1.2 is 10.8, rounded up to 11, so a symbol with its spacing adds 15 to the width.
    return std::ceil(symbolPoints * 1.2);
}

// The room a pill `width` wide leaves its text.
double textRoom(double width, bool dot, const std::optional<QString>& symbol)
{
    // With a dot and a symbol, a pill 100 wide leaves 100 - 16 - 10 - 15 = 59 for its text.
    double room = width - 2 * horizontalPadding;
    if (dot)
        room -= dotSide + partSpacing;
    if (symbol)
        room -= symbolSide() + partSpacing;
    // A pill narrower than its fixed parts leaves no room rather than a negative width.
    return std::max(0.0, room);
}

// Half a point of slack keeps a text that just fits from being cut over a rounding difference.
QString elidedPillText(const QString& text, double room)
{
    return QFontMetricsF(pillFont()).elidedText(text, Qt::ElideRight, room + 0.5);
}

} // namespace

ThemeColor pillForeground(PillStyle style)
{
    switch (style) {
    case PillStyle::Green:
        return SemanticColors::successText;
    case PillStyle::Accent:
        return ThemePalettes::current().tintText;
    case PillStyle::Gray:
        return SemanticColors::neutralText;
    case PillStyle::Orange:
        return SemanticColors::warningText;
    }
    // Reached only by a value outside the enum, which then gets the gray look.
    return SemanticColors::neutralText;
}

ThemeColor pillBackground(PillStyle style)
{
    switch (style) {
    case PillStyle::Green:
        return SemanticColors::successBackground;
    case PillStyle::Accent:
        return ThemePalettes::current().tintBackground;
    case PillStyle::Gray:
        return SemanticColors::neutralBackground;
    case PillStyle::Orange:
        return SemanticColors::warningBackground;
    }
    return SemanticColors::neutralBackground;
}

Pill::Pill(QString text, PillStyle style, bool dot, std::optional<QString> symbol, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_style(style)
    , m_dot(dot)
    , m_symbol(std::move(symbol))
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void Pill::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size hints depend on the parts shown, so the layout has to ask again; setStyle() changes
    // colours alone and skips this.
    updateGeometry();
    update();
}

void Pill::setStyle(PillStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void Pill::setDot(bool dot)
{
    if (dot == m_dot)
        return;
    m_dot = dot;
    updateGeometry();
    update();
}

QSizeF Pill::idealSize(const QString& text, bool dot, const std::optional<QString>& symbol)
{
    const QFontMetricsF metrics(pillFont());
    double width = metrics.horizontalAdvance(text);
    double height = metrics.height();
    if (dot)
        width += dotSide + partSpacing;
    if (symbol) {
        width += symbolSide() + partSpacing;
        height = std::max(height, symbolSide());
    }
    // Rounded up here because toSize() in the hints rounds to the nearest whole number and could
    // otherwise cut a fraction off the text.
    return {std::ceil(width + 2 * horizontalPadding), std::ceil(height + 2 * verticalPadding)};
}

QSize Pill::sizeHint() const
{
    return idealSize(m_text, m_dot, m_symbol).toSize();
}

QSize Pill::minimumSizeHint() const
{
    // Room for the dot, the symbol and "…".
    return idealSize(QStringLiteral("…"), m_dot, m_symbol).toSize();
}

void Pill::paint(QPainter& painter, const QRectF& rect, const QString& text, PillStyle style, bool dot,
    const std::optional<QString>& symbol)
{
    const QColor foreground = pillForeground(style).resolved();
    // Views pass in their own painter, so the pen, brush, font and render hint changed below are
    // put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pillBackground(style).resolved());
    const double radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);

    double x = rect.left() + horizontalPadding;
    const double middle = rect.center().y();
    if (dot) {
        painter.setBrush(foreground);
        painter.drawEllipse(QRectF(x, middle - dotSide / 2, dotSide, dotSide));
        x += dotSide + partSpacing;
    }
    if (symbol) {
        const double side = symbolSide();
        SymbolImage::paint(painter, QRectF(x, middle - side / 2, side, side), *symbol, foreground);
        x += side + partSpacing;
    }
    const double room = textRoom(rect.width(), dot, symbol);
    painter.setFont(pillFont());
    painter.setPen(foreground);
    // The box is one point wider than the room, which covers the half point elidedPillText() may
    // run over.
    painter.drawText(
        QRectF(x, rect.top(), room + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, elidedPillText(text, room));
    painter.restore();
}

QString Pill::shownText() const
{
    // The same width paintEvent() draws at, so the result matches what is on screen.
    const double width = std::min(idealSize(m_text, m_dot, m_symbol).width(), double(this->width()));
    return elidedPillText(m_text, textRoom(width, m_dot, m_symbol));
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF ideal = idealSize(m_text, m_dot, m_symbol);
    // A widget larger than the ideal size does not stretch the pill: 30 high with an ideal height
    // of 20, it is drawn 5 down, at the left edge.
    const double width = std::min(ideal.width(), double(this->width()));
    const double height = std::min(ideal.height(), double(this->height()));
    paint(painter, QRectF(0, (this->height() - height) / 2, width, height), m_text, m_style, m_dot, m_symbol);
}

} // namespace scrivlet
