/*
 * Holds the fix and typo counts in memory and writes them back to the settings with the day they
 * belong to. Construction loads the stored values and then checks the day; recording a fix checks
 * the day first, then counts, then saves. The setters signal only real changes.
 */
#include "memory/StatsStore.h"

#include "core/Observable.h"
#include "core/SaturatingCount.h"
#include "core/UserDefaults.h"
#include "model/UnreadableValue.h"

namespace scrivlet {
namespace {

const QString dayKey = QStringLiteral("stats.day");
const QString fixesTodayKey = QStringLiteral("stats.fixesToday");
const QString typosTodayKey = QStringLiteral("stats.typosToday");
const QString totalFixesKey = QStringLiteral("stats.totalFixes");

} // namespace

StatsStore::StatsStore(UserDefaults& defaults, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
{
    // A count stored as another type reads as none, and the next save would overwrite it: it is
    // copied aside first.
    const auto keepAsideUnless = [this](const QString& key, bool readable) {
        // A key that was never stored also reads as no value, but there is nothing to copy.
        if (!readable && m_defaults.contains(key))
            keepUnreadableValueAside(m_defaults, key);
    };
    const std::optional<QString> day = m_defaults.string(dayKey);
    keepAsideUnless(dayKey, day.has_value());
    // With no readable day the counts are taken as today's, so the check below does not reset
    // them.
    m_day = day.value_or(todayKey());
    const auto count = [&](const QString& key) {
        const std::optional<qint64> value = m_defaults.integer(key);
        keepAsideUnless(key, value.has_value());
        return value.value_or(0);
    };
    m_fixesToday = count(fixesTodayKey);
    m_typosToday = count(typosTodayKey);
    m_totalFixes = count(totalFixesKey);
    // Must come after all the loads: a new day saves every value, and a total not yet read would
    // be overwritten with 0.
    rollOverIfNeeded();
}

QString StatsStore::todayKey() const
{
    const QDate today = m_clock.now().toLocalTime().date();
    if (!today.isValid())
        return QStringLiteral("0-0-0");
    return QStringLiteral("%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day());
}

void StatsStore::rollOverIfNeeded()
{
    const QString today = todayKey();
    // Any difference counts, so a clock set back to an earlier date also resets the daily counts.
    if (today == m_day)
        return;
    // Set before the counts, so that a slot called by their signals already reads the new day.
    m_day = today;
    setFixesToday(0);
    setTyposToday(0);
    save();
}

void StatsStore::record(qint64 changes, bool isFix)
{
    // Comes first, or the first fix after midnight would be added to yesterday's counts and lost
    // at the next reset.
    rollOverIfNeeded();
    setFixesToday(saturatingAdd(m_fixesToday, 1));
    setTotalFixes(saturatingAdd(m_totalFixes, 1));
    // A call adds one fix but `changes` typos: a fix with three changes raises the counts by 1 and
    // 3.
    if (isFix)
        setTyposToday(saturatingAdd(m_typosToday, changes));
    save();
}

void StatsStore::save()
{
    m_defaults.setString(dayKey, m_day);
    m_defaults.setInteger(fixesTodayKey, m_fixesToday);
    m_defaults.setInteger(typosTodayKey, m_typosToday);
    m_defaults.setInteger(totalFixesKey, m_totalFixes);
}

void StatsStore::setFixesToday(qint64 value)
{
    if (assignIfChanged(m_fixesToday, value))
        emit fixesTodayChanged();
}

void StatsStore::setTyposToday(qint64 value)
{
    if (assignIfChanged(m_typosToday, value))
        emit typosTodayChanged();
}

void StatsStore::setTotalFixes(qint64 value)
{
    if (assignIfChanged(m_totalFixes, value))
        emit totalFixesChanged();
}

} // namespace scrivlet
