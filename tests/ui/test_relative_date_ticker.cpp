/*
 * Checks how often RelativeDateTicker signals that relative dates need new words: the interval it
 * picks for an age, and the ticks around showing and hiding a view. FakeClock supplies the date,
 * but the ticks are awaited in the event loop, so these tests take real seconds.
 */
#include "platform/fake/FakeClock.h"
#include "ui/RelativeDateTicker.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace scrivlet;
using namespace std::chrono_literals;

class TestRelativeDateTicker : public QObject
{
    Q_OBJECT

private slots:
    // As often as the newest date's words can change: seconds, then minutes, then rarely.
    void ticksAsOftenAsTheWordsChange_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<qint64>("intervalSeconds");
        QTest::newRow("just now") << qint64(0) << qint64(1);
        // The last age that is worded in seconds; at 60 the interval jumps to a minute, and at
        // 3600 to half an hour.
        QTest::newRow("59 seconds") << qint64(59) << qint64(1);
        QTest::newRow("a minute") << qint64(60) << qint64(60);
        QTest::newRow("59 minutes") << qint64(59 * 60) << qint64(60);
        QTest::newRow("an hour") << qint64(3600) << qint64(1800);
        QTest::newRow("a week") << qint64(7 * 86400) << qint64(1800);
    }
    void ticksAsOftenAsTheWordsChange()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(qint64, intervalSeconds);
        QCOMPARE(RelativeDateTicker::interval(std::chrono::seconds(ageSeconds)),
            std::chrono::milliseconds(std::chrono::seconds(intervalSeconds)));
    }

    void aShownViewTicksEverySecondForAFreshDate()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(14, 0)));
        QWidget view;
        const QDateTime newest = clock.now();
        // The callback holds a reference to the date, so the date is declared before the ticker
        // and outlives it.
        RelativeDateTicker ticker(view, clock, [&] { return std::optional(newest); });
        QSignalSpy ticks(&ticker, &RelativeDateTicker::tick);
        view.show();
        QCOMPARE(ticks.count(), 1); // time went by while it was hidden
        // Each wait returns at the next tick, so two of them take the count from 1 to 3.
        QVERIFY(ticks.wait(3000));
        QVERIFY(ticks.wait(3000));
        QCOMPARE(ticks.count(), 3);
    }

    void aViewShownAgainWithADateTicks()
    {
        FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(14, 0)));
        QWidget view;
        std::optional<QDateTime> newest;
        RelativeDateTicker ticker(view, clock, [&] { return newest; });
        QSignalSpy ticks(&ticker, &RelativeDateTicker::tick);
        view.show();
        QCOMPARE(ticks.count(), 1);
        view.hide();
        newest = clock.now();
        view.show();
        QCOMPARE(ticks.count(), 2);
        // A timed tick now follows, so showing the view again also started the timer for the new
        // date.
        QVERIFY(ticks.wait(3000));
    }
};

QTEST_MAIN(TestRelativeDateTicker)
#include "test_relative_date_ticker.moc"
