#include "memory/StatsStore.h"

#include "core/Observable.h"
#include "core/SaturatingCount.h"
#include "core/UserDefaults.h"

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
    m_day = m_defaults.string(dayKey).value_or(todayKey());
    m_fixesToday = m_defaults.integer(fixesTodayKey).value_or(0);
    m_typosToday = m_defaults.integer(typosTodayKey).value_or(0);
    m_totalFixes = m_defaults.integer(totalFixesKey).value_or(0);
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
    if (today == m_day)
        return;
    m_day = today;
    setFixesToday(0);
    setTyposToday(0);
    save();
}

void StatsStore::record(qint64 changes, bool isFix)
{
    rollOverIfNeeded();
    setFixesToday(saturatingAdd(m_fixesToday, 1));
    setTotalFixes(saturatingAdd(m_totalFixes, 1));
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
