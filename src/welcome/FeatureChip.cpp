/*
 * Draws a symbol and one line of text on a capsule whose size comes from the same font and spacing
 * constants that painting uses, so measuring and drawing must change together.
 */
#include "welcome/FeatureChip.h"

#include "ui/Fonts.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace scrivlet {

namespace {

constexpr double paddingX = 10;
constexpr double paddingY = 6;
constexpr double symbolGap = 5;

QFont chipFont()
{
    return systemFont(12, QFont::Medium);
}

} // namespace

FeatureChip::FeatureChip(QString symbol, QString text, QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_text(std::move(text))
{
    // The parameter has been moved from by now, so the name comes from the member.
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FeatureChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    const double symbol = metrics.height();
    return QSize(qCeil(2 * paddingX + symbol + symbolGap + metrics.horizontalAdvance(m_text)),
        qCeil(2 * paddingY + metrics.height()));
}

void FeatureChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette = ThemePalettes::current();
    QPainterPath capsule;
    const QRectF bounds = QRectF(rect());
    // A radius of half the height rounds each end into a half circle.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, palette.tintBackground.resolved());

    const QColor color = palette.tintText.resolved();
    const QFontMetricsF metrics(chipFont());
    // Drawn 2 smaller than the slot sizeHint reserves: with a font height of 16 the symbol is 14
    // wide from x = 10, while the text still starts at 10 + 16 + 5 = 31.
    const double symbol = metrics.height() - 2;
    SymbolImage::paint(painter, QRectF(paddingX, (height() - symbol) / 2, symbol, symbol), m_symbol, color);
    painter.setFont(chipFont());
    painter.setPen(color);
    const QRectF textRect(paddingX + metrics.height() + symbolGap, 0, width(), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

} // namespace scrivlet
