#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace scrivlet {

// How long ago (or how far ahead) `date` is from `now`, in English words, the way a list of recent
// things says it: "now", "5 minutes ago", "yesterday", "3 days ago", "last week", "in 2 hours".
// The largest calendar unit that differs decides (years, months, weeks, days, hours, minutes,
// seconds, counted in local time); one unit back or ahead takes its named form where English has
// one ("yesterday", "last week", "last month", "last year", and "tomorrow", "next …").
QString relativeDateText(const QDateTime& date, const QDateTime& now);

// A date as "Mar 10, 2026": the locale's long date without its weekday, the month abbreviated.
QString abbreviatedDateText(const QDate& date, const QLocale& locale = QLocale());

// A date as "Mar 10, 2026, 2:00 PM": the locale's date with an abbreviated month and no weekday,
// then its short time.
QString abbreviatedDateTimeText(const QDateTime& date);

} // namespace scrivlet
