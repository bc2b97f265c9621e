/*
 * Draws one line of text itself, shortened for the current width at each paint. The stored text
 * stays whole, so a wider widget shows more of it again, and the accessible name keeps it all.
 */
#include "ui/ElidedTitle.h"

#include "ui/PaletteColors.h"
#include "ui/ThemePalette.h"

#include <QFontMetrics>
#include <QPainter>

namespace scrivlet {

ElidedTitle::ElidedTitle(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedTitle::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    // A new text changes the size hint, which the layout must hear of; update repaints even when
    // the size stays the same.
    updateGeometry();
    update();
}

QString ElidedTitle::shownText() const
{
    // Line breaks of the user's own words would start a second line.
    QString oneLine = m_text;
    oneLine.replace(u'\n', u' ');
    return fontMetrics().elidedText(oneLine, Qt::ElideMiddle, width());
}

QSize ElidedTitle::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.horizontalAdvance(m_text) + 1, metrics.height());
}

QSize ElidedTitle::minimumSizeHint() const
{
    // Lets a layout squeeze the title to about one wide letter either side of the “…”.
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("W…W")), fontMetrics().height());
}

void ElidedTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(PaletteColors::ink());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace scrivlet
