#include "ui/RelativeDate.h"

#include <QLocale>

#include <array>

namespace scrivlet {
namespace {

enum class Unit { Year, Month, Week, Day, Hour, Minute, Second };

struct UnitWords
{
    const char* singular;
    const char* plural;
    // The words for one unit back and one ahead; none where English says "1 hour ago".
    const char* last;
    const char* next;
};

constexpr std::array<UnitWords, 7> unitWords {{
    {"year", "years", "last year", "next year"},
    {"month", "months", "last month", "next month"},
    {"week", "weeks", "last week", "next week"},
    {"day", "days", "yesterday", "tomorrow"},
    {"hour", "hours", nullptr, nullptr},
    {"minute", "minutes", nullptr, nullptr},
    {"second", "seconds", nullptr, nullptr},
}};

struct Difference
{
    Unit unit = Unit::Second;
    qint64 count = 0;
};

// Whole years, then months, then days from `earlier` to `later` the way a calendar counts them
// (the 10th of one month to the 9th of the next is not yet a month), then what is left in time.
Difference largestDifference(const QDateTime& earlier, const QDateTime& later)
{
    QDateTime cursor = earlier;
    int years = later.date().year() - cursor.date().year();
    while (years > 0 && cursor.addYears(years) > later)
        --years;
    if (years > 0)
        return {Unit::Year, years};
    int months = (later.date().year() - cursor.date().year()) * 12 + later.date().month() - cursor.date().month();
    while (months > 0 && cursor.addMonths(months) > later)
        --months;
    if (months > 0)
        return {Unit::Month, months};
    qint64 days = cursor.date().daysTo(later.date());
    while (days > 0 && cursor.addDays(days) > later)
        --days;
    if (days >= 7)
        return {Unit::Week, days / 7};
    if (days > 0)
        return {Unit::Day, days};
    const qint64 seconds = cursor.secsTo(later);
    if (seconds >= 3600)
        return {Unit::Hour, seconds / 3600};
    if (seconds >= 60)
        return {Unit::Minute, seconds / 60};
    return {Unit::Second, seconds};
}

} // namespace

QString relativeDateText(const QDateTime& date, const QDateTime& now)
{
    const QDateTime localDate = date.toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    const bool past = localDate <= localNow;
    const Difference difference
        = past ? largestDifference(localDate, localNow) : largestDifference(localNow, localDate);
    if (difference.count == 0)
        return QStringLiteral("now");
    const UnitWords& words = unitWords[size_t(difference.unit)];
    if (difference.count == 1 && words.last)
        return QString::fromLatin1(past ? words.last : words.next);
    const QString amount = QStringLiteral("%1 %2")
                               .arg(difference.count)
                               .arg(QString::fromLatin1(difference.count == 1 ? words.singular : words.plural));
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString abbreviatedDateText(const QDate& date, const QLocale& locale)
{
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    // The long form without its weekday, and with the month's short name.
    for (const QString& weekday : {QStringLiteral("dddd, "), QStringLiteral("dddd "), QStringLiteral("dddd")})
        dateFormat.remove(weekday);
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, dateFormat.trimmed());
}

QString abbreviatedDateTimeText(const QDateTime& date)
{
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return abbreviatedDateText(local.date(), locale) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace scrivlet
