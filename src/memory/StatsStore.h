#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <QString>

namespace scrivlet {

class UserDefaults;

// Counts fixes: today's fixes and the typos they caught, and all fixes ever. Kept in the settings
// store under "stats.day", "stats.fixesToday", "stats.typosToday" and "stats.totalFixes". The daily
// counts move to a new day only when the store is made or a fix is recorded. Main thread only.
class StatsStore : public QObject
{
    Q_OBJECT

public:
    // Loads the counts and starts a new day when the stored one is over.
    StatsStore(UserDefaults& defaults, const Clock& clock, QObject* parent = nullptr);

    qint64 fixesToday() const { return m_fixesToday; }
    qint64 typosToday() const { return m_typosToday; }
    qint64 totalFixes() const { return m_totalFixes; }
    QString day() const { return m_day; }

    // One fix that produced a result; `isFix` only for the built-in "fix" without own instructions,
    // whose changes count as typos.
    void record(qint64 changes, bool isFix);

    // "2026-3-7": year, month and day of the clock's local date, without leading zeros.
    QString todayKey() const;

signals:
    void fixesTodayChanged();
    void typosTodayChanged();
    void totalFixesChanged();

private:
    void rollOverIfNeeded();
    void setFixesToday(qint64 value);
    void setTyposToday(qint64 value);
    void setTotalFixes(qint64 value);
    void save();

    UserDefaults& m_defaults;
    const Clock& m_clock;
    qint64 m_fixesToday = 0;
    qint64 m_typosToday = 0;
    qint64 m_totalFixes = 0;
    QString m_day;
};

} // namespace scrivlet
