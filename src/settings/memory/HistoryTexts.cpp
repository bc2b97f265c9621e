/*
 * Builds the Recent Fixes window's words from plain values and fix records; nothing is kept
 * between calls.
 */
#include "settings/memory/HistoryTexts.h"

#include "settings/memory/CountText.h"

namespace scrivlet::HistoryTexts {

QString duration(double seconds)
{
    return QString::asprintf(seconds < 10 ? "%.1f s" : "%.0f s", seconds);
}

QString emptyStateDetail(qint64 retentionDays)
{
    // Zero and negative counts mean the history is off; 1 is the first count put into the
    // sentence.
    if (retentionDays < 1)
        return QStringLiteral("Keeping recent fixes is off in Settings › Privacy.");
    return QStringLiteral("Fixes you make show up here for %1, on this computer only.")
        .arg(countText(retentionDays, QStringLiteral("day"), QStringLiteral("days")));
}

QString resultLine(const FixRecord& record)
{
    QString line = record.result;
    line.replace(u'\n', u' ');
    return line;
}

QString appAndEngine(const FixRecord& record)
{
    return record.appName + QStringLiteral(" · ") + record.engineName;
}

QString changesLabel(const FixRecord& record)
{
    return QStringLiteral("Changes (%1)").arg(record.changes);
}

QString noMatch(const QString& search)
{
    // Joined rather than filled in with arg(), so a “%1” in the search stays as typed.
    return QStringLiteral("No fixes match “") + search + QStringLiteral("”.");
}

} // namespace scrivlet::HistoryTexts
