#pragma once

#include "memory/FixRecord.h"

#include <QString>

namespace scrivlet {

// The texts of the Recent Fixes window. Pure functions.
namespace HistoryTexts {

// "%.1f s" below ten seconds, "%.0f s" from ten on, decided on the value before rounding (9.96 s
// reads "10.0 s").
QString duration(double seconds);
// The line under "No recent fixes": the history is off, or how long fixes stay ("1 day", "7 days").
QString emptyStateDetail(qint64 retentionDays);
// The result on one line: every line feed becomes a space.
QString resultLine(const FixRecord& record);
// "Mail · Local model".
QString appAndEngine(const FixRecord& record);
// "Changes (3)".
QString changesLabel(const FixRecord& record);
// "No fixes match “…”." with the search exactly as typed.
QString noMatch(const QString& search);

} // namespace HistoryTexts
} // namespace scrivlet
