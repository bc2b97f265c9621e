/*
 * Draws a checkable button as a capsule with a knob at one end and leaves the toggling and the
 * signals to QAbstractButton. The mini flag picks the track size, from which the size hint, the
 * track's place and the knob all follow. paintEvent() reads the palette anew each time, so a theme
 * change only has to request a repaint.
 */
#include "ui/Switch.h"

#include "ui/FocusColor.h"
#include "ui/SemanticColors.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QPainter>
#include <QPainterPath>

namespace scrivlet {

namespace {

constexpr QSizeF regularTrack(36, 20);
constexpr QSizeF miniTrack(26, 15);
// Room around the track for the focus ring.
constexpr double ringRoom = 2;

} // namespace

Switch::Switch(const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!accessibleName.isEmpty())
        setAccessibleName(accessibleName);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Switch::setMini(bool mini)
{
    if (mini == m_mini)
        return;
    m_mini = mini;
    // The size hint depends on the form, so the parent layout has to ask for it again.
    updateGeometry();
    update();
}

QSize Switch::sizeHint() const
{
    const QSizeF track = m_mini ? miniTrack : regularTrack;
    return QSize(int(track.width() + 2 * ringRoom), int(track.height() + 2 * ringRoom));
}

QRectF Switch::trackRect() const
{
    const QSizeF track = m_mini ? miniTrack : regularTrack;
    return QRectF((width() - track.width()) / 2, (height() - track.height()) / 2, track.width(), track.height());
}

bool Switch::hitButton(const QPoint& position) const
{
    // The whole widget takes the click, including the room kept for the focus ring.
    return rect().contains(position);
}

void Switch::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);

    const QRectF track = trackRect();
    const double radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    QColor fill = isChecked() ? palette.accent.resolved() : SemanticColors::neutralText.resolved();
    if (!isChecked())
        fill.setAlphaF(0.35);
    if (isDown())
        fill = fill.darker(112);
    painter.fillPath(capsule, fill);

    const double inset = m_mini ? 1.5 : 2;
    // The knob fills the track's height less the inset on both sides: 20 − 4 = 16, or 15 − 3 = 12
    // for the mini form.
    const double knobSide = track.height() - 2 * inset;
    const double knobX = isChecked() ? track.right() - inset - knobSide : track.left() + inset;
    const QRectF knob(knobX, track.top() + inset, knobSide, knobSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knob.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(focusMarkColor(), 2));
        // The ring's centre line lies 1 outside the track and its pen is 2 wide, so it runs from
        // the track's edge out to ringRoom and is not cut off.
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace scrivlet
