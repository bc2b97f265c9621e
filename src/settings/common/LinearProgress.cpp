/*
 * Draws either a filled share or a sliding stripe, depending on whether a fraction is set.
 * `setFraction` stores the value, updates the accessible description and has the timer
 * re-evaluated. The timer only advances `m_step` and asks for a repaint; `paintEvent` derives the
 * stripe's place from that step.
 */
#include "settings/common/LinearProgress.h"

#include "ui/SemanticColors.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace scrivlet {

namespace {

constexpr double trackHeight = 5;
// At 33 ms a step, one pass of the stripe takes about two seconds.
constexpr int busySteps = 60;

} // namespace

LinearProgress::LinearProgress(double width, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Download progress"));
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % busySteps;
        update();
    });
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void LinearProgress::setFraction(std::optional<double> fraction)
{
    // Clamped before the comparison, so 1.2 after 1.0 counts as no change.
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    if (m_fraction == fraction)
        return;
    m_fraction = fraction;
    // The percentage is cut, not rounded: 0.999 reads as 99, and 100 appears only at the full
    // share.
    setAccessibleDescription(
        fraction ? QStringLiteral("%1 percent").arg(int(*fraction * 100)) : QStringLiteral("In progress"));
    updateTimer();
    update();
}

QSize LinearProgress::sizeHint() const
{
    return QSize(int(m_width), 8);
}

void LinearProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - trackHeight) / 2, width(), trackHeight);
    QPainterPath shape;
    shape.addRoundedRect(track, trackHeight / 2, trackHeight / 2);
    painter.fillPath(shape, SemanticColors::neutralBackground.resolved());
    // The clip gives the square fills below the track's rounded ends.
    painter.setClipPath(shape);
    const QColor accent = ThemePalettes::current().accent.resolved();
    if (m_fraction) {
        painter.fillRect(QRectF(track.left(), track.top(), track.width() * *m_fraction, track.height()), accent);
        return;
    }
    // A stripe a third as wide as the track, sliding through it and out.
    const double stripe = track.width() / 3;
    // On a track 300 wide the stripe is 100: step 0 puts it at -100, step 30 at 100 and step 59
    // near 293. It is out of sight at both ends, so the wrap to 0 does not show.
    const double x = -stripe + (track.width() + stripe) * double(m_step) / busySteps;
    painter.fillRect(QRectF(x, track.top(), stripe, track.height()), accent);
}

void LinearProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void LinearProgress::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

// Runs the timer only while the bar is busy and visible, so it causes no wake-ups otherwise. A
// running timer is left alone, as `start` would begin its interval anew.
void LinearProgress::updateTimer()
{
    const bool animate = isVisible() && isBusy();
    if (animate && !m_timer.isActive())
        m_timer.start();
    else if (!animate)
        m_timer.stop();
}

} // namespace scrivlet
