/*
 * Runs a one-shot timer that is set anew after each tick, because the wait grows with the age of
 * the newest date. Showing the view ticks and starts the timer; hiding it stops the timer. The
 * view is the parent, so it owns the ticker.
 */
#include "ui/RelativeDateTicker.h"

#include "platform/Clock.h"

#include <QEvent>
#include <QWidget>

namespace scrivlet {

using namespace std::chrono_literals;

RelativeDateTicker::RelativeDateTicker(
    QWidget& view, const Clock& clock, std::function<std::optional<QDateTime>()> newest)
    : QObject(&view)
    , m_view(view)
    , m_clock(clock)
    , m_newest(std::move(newest))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Tick first: arm() then asks for the newest date after directly connected listeners have
        // run.
        emit tick();
        arm();
    });
    view.installEventFilter(this);
    // A view already on screen sends no Show event to start the timer.
    if (view.isVisible())
        arm();
}

std::chrono::milliseconds RelativeDateTicker::interval(std::chrono::milliseconds age)
{
    if (age < 1min)
        return 1s;
    if (age < 1h)
        return 1min;
    return 30min;
}

void RelativeDateTicker::arm()
{
    const std::optional<QDateTime> newest = m_newest();
    if (!newest || !m_view.isVisible()) {
        m_timer.stop();
        return;
    }
    // A date ahead of the clock counts as age 0 and ticks every second.
    m_timer.start(interval(std::chrono::milliseconds(std::max<qint64>(0, newest->msecsTo(m_clock.now())))));
}

bool RelativeDateTicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_view) {
        if (event->type() == QEvent::Show) {
            // Time went by while it was hidden.
            emit tick();
            arm();
        } else if (event->type() == QEvent::Hide) {
            m_timer.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace scrivlet
