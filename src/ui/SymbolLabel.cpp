/*
 * Lays out and paints a row made of a square symbol and a text to its right. Measuring and drawing
 * build on the same symbol side, spacing and font, so the size a layout is told matches what is
 * painted. The colour is asked for again at each paint, which is why a theme change needs only a
 * repaint.
 */
#include "ui/SymbolLabel.h"

#include "ui/SymbolImage.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace scrivlet {
namespace {

constexpr double spacing = 5;
constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop;

} // namespace

SymbolLabel::SymbolLabel(QString symbol, QString text, const QFont& font, ColorSource color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_text(std::move(text))
    , m_color(std::move(color))
{
    setFont(font);
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SymbolLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size hint follows the text, so the layout must be told too; a repaint alone would draw
    // the new text in the old space.
    updateGeometry();
    update();
}

void SymbolLabel::setWordWrap(bool wrap)
{
    m_wrap = wrap;
    QSizePolicy policy = sizePolicy();
    // Wrapped text grows taller as it gets narrower, so the layout has to ask for a height once it
    // knows the width.
    policy.setHeightForWidth(wrap);
    policy.setHorizontalPolicy(wrap ? QSizePolicy::Expanding : QSizePolicy::Preferred);
    setSizePolicy(policy);
    updateGeometry();
}

double SymbolLabel::symbolSide() const
{
    return std::round(QFontMetricsF(font()).ascent());
}

QRectF SymbolLabel::textRect(double width) const
{
    const double left = symbolSide() + spacing;
    const QFontMetricsF metrics(font());
    // Wrapped, only the width limits the text, and it stays at least 1 when the symbol takes all
    // the room. Unwrapped, the width passed in has no effect.
    const QRectF bounds = m_wrap
        ? metrics.boundingRect(QRectF(0, 0, std::max(1.0, width - left), 1e6), textFlags | Qt::TextWordWrap, m_text)
        : QRectF(0, 0, metrics.horizontalAdvance(m_text), metrics.height());
    // An empty text still takes the height of one line.
    return QRectF(left, 0, bounds.width(), std::max(bounds.height(), metrics.height()));
}

QSize SymbolLabel::sizeHint() const
{
    const QRectF text = textRect(m_wrap ? 400 : 1e6);
    return QSize(int(std::ceil(text.right())), int(std::ceil(text.height())));
}

QSize SymbolLabel::minimumSizeHint() const
{
    // Unwrapped, the symbol and "…".
    const double text = m_wrap ? 40 : QFontMetricsF(font()).horizontalAdvance(u'…');
    const int height = m_wrap ? int(std::ceil(QFontMetricsF(font()).height())) : sizeHint().height();
    return QSize(int(std::ceil(symbolSide() + spacing + text)), height);
}

QString SymbolLabel::shownText() const
{
    // With an ascent of 12 the text starts at 12 + 5 = 17, so a label 100 wide leaves it 83.
    const double room = std::max(0.0, width() - textRect(width()).left());
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, room);
}

int SymbolLabel::heightForWidth(int width) const
{
    return int(std::ceil(textRect(width).height()));
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color();
    const QFontMetricsF metrics(font());
    const double side = symbolSide();
    // The symbol sits on the first line, centred on its letters.
    const double symbolTop = (metrics.height() - side) / 2;
    SymbolImage::paint(painter, QRectF(0, symbolTop, side, side), m_symbol, color);
    painter.setPen(color);
    painter.setFont(font());
    const QRectF text = textRect(width());
    if (m_wrap) {
        painter.drawText(QRectF(text.left(), 0, width() - text.left(), height()), textFlags | Qt::TextWordWrap, m_text);
    } else {
        painter.drawText(QRectF(text.left(), 0, width() - text.left(), height()), textFlags, shownText());
    }
}

} // namespace scrivlet
