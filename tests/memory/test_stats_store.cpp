/*
 * Checks how StatsStore counts fixes and typos per day and in total, and how it keeps them in
 * UserDefaults. The store reads its four keys when it is built, so a test that needs earlier
 * values writes them to m_defaults first and then constructs the store. Time comes from m_clock,
 * which lets a test cross midnight by setting it. Before each test, init starts again with an
 * empty settings file and the same day.
 */
#include "core/UserDefaults.h"
#include "memory/StatsStore.h"
#include "platform/fake/FakeClock.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace scrivlet;

namespace {

// QDateTime takes the date and time as local time, which matches day keys that change at local
// midnight. The default of noon keeps a test away from that edge.
QDateTime localMoment(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

} // namespace

class TestStatsStore : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the settings object is gone before its folder is
    // deleted.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    FakeClock m_clock {localMoment(2026, 3, 7)};

private slots:
    void init()
    {
        // The old object goes first, so that whatever it does on destruction happens before the
        // file is removed and not to the next test's file.
        m_defaults.reset();
        QFile::remove(m_folder.filePath(QStringLiteral("defaults.json")));
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("defaults.json")));
        // Tests move the shared clock, so it has to be put back.
        m_clock.set(localMoment(2026, 3, 7));
    }

    void dayKeysHaveNoLeadingZeros_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("key");
        QTest::newRow("march") << localMoment(2026, 3, 7) << "2026-3-7";
        QTest::newRow("november") << localMoment(2026, 11, 11) << "2026-11-11";
        // Hour 0 is the first moment of the new day and must already give the new key.
        QTest::newRow("new year") << localMoment(2027, 1, 1, 0) << "2027-1-1";
    }

    void dayKeysHaveNoLeadingZeros()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, key);
        m_clock.set(moment);
        const StatsStore store(*m_defaults, m_clock);
        QCOMPARE(store.todayKey(), key);
    }

    void firstLaunchWritesNothingUntilAFix()
    {
        StatsStore store(*m_defaults, m_clock);
        QCOMPARE(store.day(), QStringLiteral("2026-3-7"));
        // With nothing stored, building the store sets the day in memory but writes no key.
        QVERIFY(m_defaults->keys().isEmpty());
        // The flag decides whether the typo count is used: with false, the 12 is ignored and just
        // the fix is counted.
        store.record(12, false);
        QCOMPARE(store.fixesToday(), 1);
        QCOMPARE(store.typosToday(), 0);
        QCOMPARE(store.totalFixes(), 1);
        QCOMPARE(m_defaults->keys().size(), 4);
        store.record(12, true);
        // A fix without typos still counts as a fix. After the three calls there are 3 fixes and 0
        // + 12 + 0 = 12 typos.
        store.record(0, true);
        QCOMPARE(store.typosToday(), 12);
        QCOMPARE(m_defaults->integer(QStringLiteral("stats.fixesToday")), 3);
    }

    // The stored day differs from the clock's, so the constructor itself resets the daily counts
    // and saves. The total of 40 carries over, and the typo key, absent before, is written as 0.
    void launchOnANewDayRollsOverAndWritesAllFourKeys()
    {
        m_defaults->setString(QStringLiteral("stats.day"), QStringLiteral("2026-3-6"));
        m_defaults->setInteger(QStringLiteral("stats.fixesToday"), 9);
        m_defaults->setInteger(QStringLiteral("stats.totalFixes"), 40);
        const StatsStore store(*m_defaults, m_clock);
        QCOMPARE(store.fixesToday(), 0);
        QCOMPARE(store.totalFixes(), 40);
        QCOMPARE(m_defaults->string(QStringLiteral("stats.day")), QStringLiteral("2026-3-7"));
        QCOMPARE(m_defaults->integer(QStringLiteral("stats.fixesToday")), 0);
        QCOMPARE(m_defaults->integer(QStringLiteral("stats.typosToday")), 0);
        QCOMPARE(m_defaults->integer(QStringLiteral("stats.totalFixes")), 40);
    }

    void aFixAfterMidnightStartsTheNewDay()
    {
        StatsStore store(*m_defaults, m_clock);
        store.record(5, true);
        store.record(5, true);
        m_clock.set(localMoment(2026, 3, 8, 0));
        QCOMPARE(store.fixesToday(), 2); // no fix yet: the old day's counts stay
        // This fix finds the new day, clears the old counts of 2 and 10, and then adds itself: 1
        // fix and 3 typos today, 3 fixes in total.
        store.record(3, true);
        QCOMPARE(store.fixesToday(), 1);
        QCOMPARE(store.typosToday(), 3);
        QCOMPARE(store.totalFixes(), 3);
        QCOMPARE(m_defaults->string(QStringLiteral("stats.day")), QStringLiteral("2026-3-8"));
    }

    void wrongTypesReadAsZero()
    {
        m_defaults->setString(QStringLiteral("stats.totalFixes"), QStringLiteral("many"));
        const StatsStore store(*m_defaults, m_clock);
        QCOMPARE(store.totalFixes(), 0);
    }

    // The next fix's save overwrites a count that did not read; what the file held is copied aside
    // first, as every other store does.
    void wrongTypesAreKeptAsideBeforeTheNextSave()
    {
        m_defaults->setString(QStringLiteral("stats.totalFixes"), QStringLiteral("many"));
        // The day is stored as a bool, so two of the keys fail to read and each needs its own
        // copy.
        m_defaults->setBool(QStringLiteral("stats.day"), true);
        StatsStore store(*m_defaults, m_clock);
        store.record(1, true);
        // The unreadable total started from 0, so the first fix makes it 1.
        QCOMPARE(m_defaults->integer(QStringLiteral("stats.totalFixes")), 1);
        QStringList aside;
        for (const QString& key : m_defaults->keys())
            if (key.contains(QStringLiteral(".unreadable-")))
                aside.append(key);
        // Sorting fixes the order for the checks by index: "stats.day" comes before
        // "stats.totalFixes".
        aside.sort();
        QCOMPARE(aside.size(), 2);
        QVERIFY(aside[0].startsWith(QStringLiteral("stats.day.unreadable-")));
        QCOMPARE(m_defaults->boolValue(aside[0]), true);
        QVERIFY(aside[1].startsWith(QStringLiteral("stats.totalFixes.unreadable-")));
        QCOMPARE(m_defaults->string(aside[1]), QStringLiteral("many"));
    }

    // Counters read from the file may already sit at the limit; they stay there.
    void countersAtTheLimitStayThere()
    {
        constexpr qint64 largest = std::numeric_limits<qint64>::max();
        // The stored day is the clock's day. Otherwise the rollover would reset the daily counts
        // and the limit would not be tested.
        m_defaults->setString(QStringLiteral("stats.day"), QStringLiteral("2026-3-7"));
        m_defaults->setInteger(QStringLiteral("stats.fixesToday"), largest);
        // One below the limit with 5 to add: the sum must stop at the limit, since signed overflow
        // is undefined.
        m_defaults->setInteger(QStringLiteral("stats.typosToday"), largest - 1);
        m_defaults->setInteger(QStringLiteral("stats.totalFixes"), largest);
        StatsStore store(*m_defaults, m_clock);
        store.record(5, true);
        QCOMPARE(store.fixesToday(), largest);
        QCOMPARE(store.typosToday(), largest);
        QCOMPARE(store.totalFixes(), largest);
        QCOMPARE(m_defaults->integer(QStringLiteral("stats.totalFixes")), std::optional(largest));
    }
};

QTEST_GUILESS_MAIN(TestStatsStore)
#include "test_stats_store.moc"
