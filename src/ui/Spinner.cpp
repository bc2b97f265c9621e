/*
 * Turns a ring of spokes one step per timer tick, every 100 ms, while showEvent and hideEvent
 * start and stop the timer, so a hidden spinner does no work; m_step carries the leading spoke
 * from the tick to paintEvent, which hands it to the static paint().
 */
#include "ui/Spinner.h"
#include "ui/PaletteColors.h"

#include "ui/ThemePalette.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace scrivlet {

Spinner::Spinner(double side, QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spokes;
        update();
    });
}

void Spinner::paint(QPainter& painter, QPointF centre, double radius, int step, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // Steps since this spoke led; adding spokes first keeps the modulo from going negative.
        // Step 2 and spoke 5 give age 5, alpha about 0.43; ages 0 and 7 give 1.0 and 0.2.
        const int age = (step - spoke + spokes) % spokes;
        QColor faded = color;
        faded.setAlphaF(float(1.0 - 0.8 * age / (spokes - 1)));
        painter.setPen(QPen(faded, 1.8, Qt::SolidLine, Qt::RoundCap));
        const double angle = 2 * M_PI * spoke / spokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * radius * 0.45, centre + direction * radius);
    }
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()).center(), std::min(width(), height()) / 2.0 - 1, m_step, PaletteColors::muted());
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace scrivlet
