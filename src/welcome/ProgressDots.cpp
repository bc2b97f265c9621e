/*
 * Draws the guide's progress as a centred row of capsules, the current one wider than the rest.
 * setCurrent() changes the painted index and the accessible name together, so what is seen and
 * what is read out agree. sizeHint() and paintEvent() add up the same constants and must stay in
 * step.
 */
#include "welcome/ProgressDots.h"

#include "ui/ThemePalette.h"

#include <QPainter>
#include <QPainterPath>

namespace scrivlet {

namespace {

constexpr double dotSide = 7;
constexpr double currentWidth = 18;
constexpr double gap = 6;

} // namespace

ProgressDots::ProgressDots(int count, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCurrent(0);
}

void ProgressDots::setCurrent(int index)
{
    m_current = index;
    setAccessibleName(label(index, m_count));
    update();
}

QString ProgressDots::label(int index, int count)
{
    // The index counts from 0: label(2, 5) gives "Step 3 of 5".
    return QStringLiteral("Step %1 of %2").arg(index + 1).arg(count);
}

QSize ProgressDots::sizeHint() const
{
    // Five steps need 18 + 4 × (7 + 6) = 70, whichever one is current. No steps need their own
    // case, as the sum would still give 5.
    const double width = m_count > 0 ? currentWidth + (m_count - 1) * (dotSide + gap) : 0;
    return QSize(qCeil(width), qCeil(dotSide));
}

void ProgressDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette = ThemePalettes::current();
    const double top = (height() - dotSide) / 2;
    double x = 0;
    for (int index = 0; index < m_count; ++index) {
        const bool isCurrent = index == m_current;
        const double width = isCurrent ? currentWidth : dotSide;
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(x, top, width, dotSide), dotSide / 2, dotSide / 2);
        painter.fillPath(capsule, isCurrent ? palette.accent.resolved() : palette.line.resolved());
        x += width + gap;
    }
}

} // namespace scrivlet
