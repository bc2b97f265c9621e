#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace scrivlet {

// The value forms "memory.json" and "recent-fixes.json" share.

// Dates are JSON numbers: seconds since 1 January 2001 00:00:00 UTC, fractions allowed. A date
// travels with millisecond precision, so a written date reads back equal.
double storedSeconds(const QDateTime& date);
// None for a number no date can stand for (not finite, or far beyond any calendar).
std::optional<QDateTime> dateFromStoredSeconds(double seconds);

// Ids are UUIDs in their hyphenated upper-case text form.
QString uuidText(const QUuid& id);
// A UUID in its 36-character text form (either case); none for anything else.
std::optional<QUuid> uuidFromText(QStringView text);

} // namespace scrivlet
