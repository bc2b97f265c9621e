#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace scrivlet {

class Clock;

// Keeps the relative dates a view shows ("8 seconds ago", "5 minutes ago") true while it is
// shown: `tick` comes whenever the newest date's words may have changed — every second in its
// first minute, every minute in its first hour, every half hour after. A hidden view gets no
// ticks; shown again, it gets one at once.
class RelativeDateTicker : public QObject
{
    Q_OBJECT

public:
    // `newest` gives the most recent date the view shows, none when it shows none.
    RelativeDateTicker(QWidget& view, const Clock& clock, std::function<std::optional<QDateTime>()> newest);

    // Counts anew from the newest date: after the view showed other dates.
    void restart() { arm(); }

    // How long until the next tick for a newest date `age` old.
    static std::chrono::milliseconds interval(std::chrono::milliseconds age);

signals:
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arm();

    QWidget& m_view;
    const Clock& m_clock;
    std::function<std::optional<QDateTime>()> m_newest;
    QTimer m_timer;
};

} // namespace scrivlet
