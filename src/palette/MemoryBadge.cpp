/*
 * Draws a capsule with a symbol and a count, sized to fit the number. showMemoriesOf() takes
 * everything it needs from the session at once, so the badge keeps no reference to it and must be
 * called again when the memories change. sizeHint() and paintEvent() share the constants and the
 * font, which keeps the measured width and the drawn layout in step.
 */
#include "palette/MemoryBadge.h"

#include "palette/PreviewTexts.h"
#include "shell/FixSession.h"
#include "ui/Fonts.h"
#include "ui/PlainText.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double horizontalInset = 7;
constexpr double verticalInset = 3;
constexpr double spacing = 3;
constexpr double symbolSide = 10;

QFont countFont()
{
    return systemFont(11, QFont::Medium);
}

} // namespace

MemoryBadge::MemoryBadge(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MemoryBadge::showMemoriesOf(const FixSession& session)
{
    m_count = QString::number(session.memories().size());
    setToolTip(plainToolTip(PreviewTexts::memoryToolTip(session)));
    setAccessibleName(PreviewTexts::memoryAccessibleName(session));
    // Another digit needs a wider badge, so the layout has to ask sizeHint() again; the repaint
    // covers a new count of the same width.
    updateGeometry();
    update();
}

QSize MemoryBadge::sizeHint() const
{
    const QFontMetricsF metrics(countFont());
    const double width = symbolSide + spacing + metrics.horizontalAdvance(m_count);
    const double height = std::max(symbolSide, metrics.height());
    // Rounded up so the text is not cut: a count 6.4 wide gives 10 + 3 + 6.4 + 14 = 33.4, thus 34.
    return QSize(int(std::ceil(width + 2 * horizontalInset)), int(std::ceil(height + 2 * verticalInset)));
}

void MemoryBadge::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, palette.tintBackground.resolved());

    const QColor text = palette.tintText.resolved();
    const QRectF symbol(horizontalInset, (height() - symbolSide) / 2, symbolSide, symbolSide);
    SymbolImage::paint(painter, symbol, QStringLiteral("brain.head.profile"), text);
    painter.setPen(text);
    painter.setFont(countFont());
    // 7 + 10 + 3 puts the count at x = 20.
    const double textLeft = symbol.right() + spacing;
    painter.drawText(QRectF(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, m_count);
}

} // namespace scrivlet
