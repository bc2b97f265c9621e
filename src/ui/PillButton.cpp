/*
 * Wraps Pill's static measuring and painting in a button, adding dimming, keyboard reach, a
 * repaint on theme changes and a tooltip for a cut text.
 */
#include "ui/PillButton.h"

#include "ui/KeyboardReach.h"
#include "ui/PlainText.h"
#include "ui/Theme.h"

#include <QPainter>

namespace scrivlet {

PillButton::PillButton(const QString& text, PillStyle style, std::optional<QString> symbol, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_symbol(std::move(symbol))
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    makeKeyboardReachable(this);
    // Colours are resolved while painting, so a repaint is enough to show a new theme.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize PillButton::sizeHint() const
{
    return Pill::idealSize(text(), false, m_symbol).toSize() + QSize(1, 1);
}

QSize PillButton::minimumSizeHint() const
{
    return Pill::idealSize(QStringLiteral("…"), false, m_symbol).toSize() + QSize(1, 1);
}

void PillButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The empty string takes the tooltip away again once the text fits.
    setToolTip(width() < sizeHint().width() ? plainToolTip(text()) : QString());
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before Pill::paint(), which never sets the opacity itself, so the dimming carries
    // through its drawing. Disabled wins over pressed.
    if (!isEnabled())
        painter.setOpacity(0.5);
    else if (isDown())
        painter.setOpacity(0.8);
    Pill::paint(painter, QRectF(rect()), text(), m_style, false, m_symbol);
}

} // namespace scrivlet
