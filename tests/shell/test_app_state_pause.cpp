/*
 * Checks the pause of AppState: a date kept in the user defaults, restored on opening, and ended
 * by resume(), by a timer or on waking from sleep. Two kinds of time meet here. The fixture's
 * clock moves when a test moves it and decides whether a pause is over, while the timer runs in
 * real time and merely makes the state look at that clock again. Tests that wait for an end
 * therefore move the clock past it first and then let the event loop run. The last test checks two
 * unrelated flags for the same rule of notifying on a change.
 */
#include "support/AppStateFixture.h"
#include "support/LaterTimer.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace scrivlet;
using namespace scrivlet::test;
using namespace scrivlet::testing;

namespace {

// Must be the key AppState itself uses, since the tests fill, read and remove this entry directly
// in the store.
const QString pausedUntilKey = QStringLiteral("app.pausedUntil");

} // namespace

class AppStatePauseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The next morning is a local time: pin the zone (and its daylight-saving change).
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        // Berlin is one hour, 3600 seconds, ahead of UTC in January. If the zone did not take
        // effect the run stops here and not in the daylight-saving rows with a puzzling
        // difference.
        QCOMPARE(QDateTime(QDate(2026, 1, 10), QTime(12, 0)).offsetFromUtc(), 3600);
    }

    void restoresOnlyAFutureDate_data()
    {
        QTest::addColumn<int>("storedAs"); // 0 absent, 1 date, 2 string
        QTest::addColumn<qint64>("secondsFromNow");
        QTest::addColumn<bool>("restored");
        QTest::newRow("a date an hour ahead") << 1 << qint64(3600) << true;
        QTest::newRow("a date an hour ago") << 1 << qint64(-3600) << false;
        // The end itself no longer belongs to the pause: a date equal to now is not in the future,
        // so it is not restored.
        QTest::newRow("the date of now") << 1 << qint64(0) << false;
        // The text names a valid future moment, but a value of another type is ignored and not
        // parsed.
        QTest::newRow("a date as text") << 2 << qint64(3600) << false;
        QTest::newRow("nothing stored") << 0 << qint64(0) << false;
    }

    void restoresOnlyAFutureDate()
    {
        QFETCH(int, storedAs);
        QFETCH(qint64, secondsFromNow);
        QFETCH(bool, restored);

        AppStateFixture fixture;
        // Counted from the fixture's clock, which the state compares against, so the row of "now"
        // meets it exactly.
        const QDateTime date = fixture.clock.now().addSecs(secondsFromNow);
        if (storedAs == 1)
            fixture.defaults->setDate(pausedUntilKey, date);
        if (storedAs == 2)
            fixture.defaults->setString(pausedUntilKey, date.toString(Qt::ISODate));
        const std::optional<UserDefaults::Type> typeBefore = fixture.defaults->type(pausedUntilKey);

        // The pause is restored during open(), so the store has to be filled before this.
        AppState& state = fixture.open();
        QCOMPARE(state.isPaused(), restored);
        QCOMPARE(state.pausedUntil(), restored ? std::optional(date) : std::nullopt);
        // A stale or foreign value stays as it was until the next pause change.
        QCOMPARE(fixture.defaults->type(pausedUntilKey), typeBefore);
        if (storedAs == 1)
            QCOMPARE(fixture.defaults->date(pausedUntilKey), date);
    }

    void writesThePauseToTheStoreItWasMadeWith()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        const QDateTime until = fixture.clock.now().addSecs(600);
        state.setPausedUntil(until);
        QCOMPARE(fixture.defaults->date(pausedUntilKey), until);

        // And so it survives a restart.
        fixture.reopenDefaults();
        QCOMPARE(fixture.open().pausedUntil(), until);
        QVERIFY(fixture.state->isPaused());

        fixture.state->resume();
        // Ending a pause removes the key; no past or empty date is left behind for the next start
        // to judge.
        QVERIFY(!fixture.defaults->contains(pausedUntilKey));
        QVERIFY(!fixture.state->isPaused());
    }

    // setPausedUntil() has three effects with different rules: the store and the callback are
    // served on each call, the signal only when the date differs from the one held.
    void theSameDateTwiceIsWrittenAndAnnouncedTwiceButObservedOnce()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        int callbacks = 0;
        state.setOnPauseChange([&] { ++callbacks; });
        QSignalSpy observed(&state, &AppState::pausedUntilChanged);

        const QDateTime until = fixture.clock.now().addSecs(600);
        state.setPausedUntil(until);
        // Makes the second call observable: if setting an equal date were skipped, the key would
        // still be missing at the check below.
        fixture.defaults->remove(pausedUntilKey); // someone else cleared it
        state.setPausedUntil(until);

        QCOMPARE(fixture.defaults->date(pausedUntilKey), until);
        QCOMPARE(callbacks, 2);
        QCOMPARE(observed.count(), 1);

        state.setPausedUntil(std::nullopt);
        state.setPausedUntil(std::nullopt);
        // Two more calls bring the callbacks to 2 + 2 = 4. The first of them clears the date and
        // is a change, the second finds it already clear, so the signal count goes from 1 to 2.
        QCOMPARE(callbacks, 4);
        QCOMPARE(observed.count(), 2);
    }

    void aPastDateCountsAsRunning()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        state.pauseForAnHour();
        QCOMPARE(state.pausedUntil(), fixture.clock.now().addSecs(3600));
        QVERIFY(state.isPaused());
        fixture.clock.advance(3601);
        // One second past the hour. No event loop has run since the clock moved, so no timer can
        // have ended the pause: isPaused() compares the date with the clock by itself.
        QVERIFY(!state.isPaused());
    }

    void pausesUntilEightTheNextMorning_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("until");
        QTest::newRow("late evening") << QDateTime(QDate(2026, 3, 10), QTime(23, 30))
                                      << QDateTime(QDate(2026, 3, 11), QTime(8, 0));
        // "Tomorrow" goes by the calendar date. At 0:10 on the 11th the pause runs to 8:00 on the
        // 12th, nearly 32 hours, and not to the same morning.
        QTest::newRow("just after midnight: the next day, not this one")
            << QDateTime(QDate(2026, 3, 11), QTime(0, 10)) << QDateTime(QDate(2026, 3, 12), QTime(8, 0));
        // Clock time counts, not elapsed hours: from 22:00 to 8:00 just nine hours pass on this
        // night. Adding ten hours to the start would end the pause at 9:00.
        QTest::newRow("the night the clocks go forward")
            << QDateTime(QDate(2026, 3, 28), QTime(22, 0)) << QDateTime(QDate(2026, 3, 29), QTime(8, 0));
        // The opposite case: the day has 25 hours, so 32 hours and 50 minutes pass. Adding the
        // usual 31 hours and 50 minutes would end the pause at 7:00.
        QTest::newRow("just after midnight on the night the clocks go back")
            << QDateTime(QDate(2026, 10, 25), QTime(0, 10)) << QDateTime(QDate(2026, 10, 26), QTime(8, 0));
    }

    void pausesUntilEightTheNextMorning()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, until);
        AppStateFixture fixture(now);
        AppState& state = fixture.open();
        state.pauseUntilTomorrowMorning();
        QCOMPARE(state.pausedUntil(), until);
        QCOMPARE(fixture.defaults->date(pausedUntilKey), until);
    }

    void theTimerEndsThePause()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        int callbacks = 0;
        state.setOnPauseChange([&] { ++callbacks; });
        QSignalSpy observed(&state, &AppState::pausedUntilChanged);

        state.setPausedUntil(fixture.clock.now().addMSecs(50));
        state.schedulePauseTimer();
        QCOMPARE(callbacks, 1);
        // Moves the clock a full second, well past the 50 ms, before the timer can fire. With the
        // clock standing still the tick would find the pause unfinished and arm the timer again.
        fixture.clock.advance(1);
        QTRY_COMPARE(state.pausedUntil(), std::nullopt);
        // One callback for setting the pause and one for its end; the signal count below follows
        // the same two changes.
        QCOMPARE(callbacks, 2);
        QCOMPARE(observed.count(), 2);
        QVERIFY(!fixture.defaults->contains(pausedUntilKey));
    }

    void aRestoredPauseEndsByItsTimer()
    {
        AppStateFixture fixture;
        fixture.defaults->setDate(pausedUntilKey, fixture.clock.now().addMSecs(50));
        // Unlike the test above, nothing here calls schedulePauseTimer(): opening a state with a
        // restored pause has to arm the timer itself.
        AppState& state = fixture.open();
        QVERIFY(state.isPaused());
        fixture.clock.advance(1);
        QTRY_COMPARE(state.pausedUntil(), std::nullopt);
    }

    // The timer counts on the monotonic clock, which stands still while the computer sleeps: a
    // night's suspend must not keep the shortcuts off into the afternoon.
    void aPauseThatEndedDuringSleepEndsOnWaking()
    {
        AppStateFixture fixture(QDateTime(QDate(2026, 3, 10), QTime(23, 0)));
        AppState& state = fixture.open();
        state.pauseUntilTomorrowMorning();
        int callbacks = 0;
        state.setOnPauseChange([&] { ++callbacks; });

        fixture.sleep.wake(); // woken before the end: still paused
        QVERIFY(state.isPaused());
        QCOMPARE(callbacks, 0);

        fixture.clock.set(QDateTime(QDate(2026, 3, 11), QTime(8, 30)));
        fixture.sleep.wake();
        // Compared at once, without waiting for events: the wake notice itself ends the pause,
        // half an hour after its end at 8:00.
        QCOMPARE(state.pausedUntil(), std::nullopt);
        QCOMPARE(callbacks, 1);
        QVERIFY(!fixture.defaults->contains(pausedUntilKey));
    }

    // A clock set back (or a tick before the end) re-arms the timer rather than ending the pause.
    void aTickBeforeTheEndKeepsThePause()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        state.setPausedUntil(fixture.clock.now().addMSecs(30));
        state.schedulePauseTimer();
        // Created after the pause was set, so that change is not counted and a count of zero means
        // the pause was left alone.
        QSignalSpy observed(&state, &AppState::pausedUntilChanged);
        // The timer fires on time by the monotonic clock while the wall clock stands still; a later
        // event (a timer armed after it, for longer) proves it did not end the pause.
        QVERIFY(waitPastTimersDueWithin(std::chrono::milliseconds(200)));
        QVERIFY(state.isPaused());
        QCOMPARE(observed.count(), 0);
        // Now the clock is past the end, so the next tick ends the pause. This passes only if the
        // early ticks armed the timer again.
        fixture.clock.advance(1);
        QTRY_COMPARE(state.pausedUntil(), std::nullopt);
    }

    void resumeStopsTheTimer()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        state.setPausedUntil(fixture.clock.now().addMSecs(50));
        state.schedulePauseTimer();
        state.resume();
        int callbacks = 0;
        // Set after resume(), whose own callback would otherwise be counted.
        state.setOnPauseChange([&] { ++callbacks; });
        // Puts the clock past the old end, so a timer left running would really end the pause and
        // not just arm itself again.
        fixture.clock.advance(1);
        // A timer armed after the pause's, for longer, fires after it would have.
        QVERIFY(waitPastTimersDueWithin(std::chrono::milliseconds(150)));
        QCOMPARE(callbacks, 0);
    }

    void flagsNotifyOnlyOnAChange()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        QSignalSpy working(&state, &AppState::workingChanged);
        QSignalSpy practice(&state, &AppState::practiceFixCountChanged);
        // Repeats the starting value, as does the 0 for the count below. Of the three calls for
        // each flag just the middle one is a change, hence one signal each.
        state.setWorking(false);
        state.setWorking(true);
        state.setWorking(true);
        state.setPracticeFixCount(0);
        state.setPracticeFixCount(1);
        state.setPracticeFixCount(1);
        QCOMPARE(working.count(), 1);
        QCOMPARE(practice.count(), 1);
        QVERIFY(state.isWorking());
        QCOMPARE(state.practiceFixCount(), 1);
    }
};

QTEST_MAIN(AppStatePauseTest)
#include "test_app_state_pause.moc"
