/*
 * Draws a button's text as a link whose underline, colour and fading are worked out at each paint
 * from the hover, quiet, enabled and pressed states, while its size depends on the text and point
 * size alone.
 */
#include "welcome/LinkButton.h"

#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/PaletteColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace scrivlet {

LinkButton::LinkButton(const QString& text, double points, QWidget* parent)
    : QAbstractButton(parent)
    , m_points(points)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    makeKeyboardReachable(this);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(systemFont(m_points));
    // The extra 2 each way is the 1-pixel margin that paintEvent leaves on every side.
    return QSize(qCeil(metrics.horizontalAdvance(text())) + 2, qCeil(metrics.height()) + 2);
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = systemFont(m_points);
    font.setUnderline(m_hovered && isEnabled() && !m_quiet);
    painter.setFont(font);
    QColor color = m_quiet ? PaletteColors::muted() : PaletteColors::accent();
    // Disabled is tested before pressed, so the two fades are never combined.
    if (!isEnabled())
        color.setAlphaF(0.45);
    else if (isDown())
        color.setAlphaF(0.7);
    painter.setPen(color);
    painter.drawText(QRectF(rect()).adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void LinkButton::setQuiet(bool quiet)
{
    m_quiet = quiet;
    // Repainting is enough, since quiet changes the colour and underline but not the size.
    update();
}

void LinkButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace scrivlet
