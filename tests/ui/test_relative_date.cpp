/*
 * Checks the wording relativeDateText gives a date and the short absolute form from
 * abbreviatedDateTimeText. The table rows are offsets from a fixed moment, and the test passes
 * that moment as now, so the machine's clock plays no part in the results.
 */
#include "ui/RelativeDate.h"

#include <QTest>

using namespace scrivlet;

class TestRelativeDate : public QObject
{
    Q_OBJECT

private slots:
    void readsLikeAListOfRecentThings_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("expected");
        // The test function builds this moment again for itself; change both together, or the
        // offsets no longer match the words.
        const QDateTime now(QDate(2026, 3, 10), QTime(14, 0));
        QTest::newRow("same moment") << now << "now";
        QTest::newRow("30 seconds") << now.addSecs(-30) << "30 seconds ago";
        QTest::newRow("1 second") << now.addSecs(-1) << "1 second ago";
        QTest::newRow("1 minute") << now.addSecs(-60) << "1 minute ago";
        // 59 × 60 + 59 = 3599 seconds, one short of an hour: units are cut off, not rounded up.
        QTest::newRow("59 minutes") << now.addSecs(-59 * 60 - 59) << "59 minutes ago";
        QTest::newRow("1 hour") << now.addSecs(-3600) << "1 hour ago";
        QTest::newRow("23 hours") << now.addSecs(-23 * 3600) << "23 hours ago";
        QTest::newRow("a whole day") << now.addDays(-1) << "yesterday";
        // 18:00 on 9 March is the previous calendar day but less than 24 hours back, so hours win
        // over "yesterday".
        QTest::newRow("yesterday evening is hours") << now.addSecs(-20 * 3600) << "20 hours ago";
        QTest::newRow("3 days") << now.addDays(-3) << "3 days ago";
        QTest::newRow("6 days") << now.addDays(-6) << "6 days ago";
        QTest::newRow("a week") << now.addDays(-7) << "last week";
        QTest::newRow("13 days") << now.addDays(-13) << "last week";
        QTest::newRow("2 weeks") << now.addDays(-14) << "2 weeks ago";
        QTest::newRow("a month") << now.addMonths(-1) << "last month";
        // 11 February is 27 days back, and 27 / 7 is cut to 3 weeks.
        QTest::newRow("a day short of a month") << now.addMonths(-1).addDays(1) << "3 weeks ago";
        QTest::newRow("5 months") << now.addMonths(-5) << "5 months ago";
        QTest::newRow("a year") << now.addYears(-1) << "last year";
        QTest::newRow("a year less a day") << now.addYears(-1).addDays(1) << "11 months ago";
        QTest::newRow("3 years") << now.addYears(-3) << "3 years ago";
        // Whole months count, not the changed year number: the third would be complete only on 20
        // March.
        QTest::newRow("across the new year") << QDateTime(QDate(2025, 12, 20), QTime(14, 0)) << "2 months ago";
        QTest::newRow("tomorrow") << now.addDays(1) << "tomorrow";
        QTest::newRow("in 2 hours") << now.addSecs(7200) << "in 2 hours";
        QTest::newRow("next week") << now.addDays(8) << "next week";
        QTest::newRow("in 3 years") << now.addYears(3) << "in 3 years";
    }

    void readsLikeAListOfRecentThings()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, expected);
        QCOMPARE(relativeDateText(date, QDateTime(QDate(2026, 3, 10), QTime(14, 0))), expected);
    }

    void aDateInAnotherZoneIsCountedInLocalTime()
    {
        const QDateTime now(QDate(2026, 3, 10), QTime(14, 0));
        QCOMPARE(relativeDateText(now.addDays(-2).toUTC(), now), QStringLiteral("2 days ago"));
    }

    void abbreviatedDateNamesTheMonthShortAndTheTime()
    {
        // Month name, order and clock style depend on the locale, so the process-wide default is
        // fixed before the text is made.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString text = abbreviatedDateTimeText(QDateTime(QDate(2026, 3, 10), QTime(14, 5)));
        QVERIFY2(text.startsWith(QStringLiteral("Mar 10, 2026, ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("2:05")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestRelativeDate)
#include "test_relative_date.moc"
