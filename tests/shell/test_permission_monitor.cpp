/*
 * Checks how the monitor follows the on/off state of the accessibility bus, with fakes for the bus
 * and for the desktop's settings program. A change can reach the monitor by a delayed read after
 * an announcement, by a poll, or through the answer to its own request; setting an interval to an
 * hour shuts that path out, so a change seen within seconds has one source. Plain QVERIFY and
 * QCOMPARE test the state without running the event loop, while the QTRY forms run it until the
 * condition holds or time runs out. The fakes are declared before the monitor that is handed them,
 * so they outlive it. The choice of settings program is tested apart, as a plain function call.
 */
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeAccessibilitySettings.h"
#include "shell/PermissionMonitor.h"
#include "support/LaterTimer.h"

#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;
using namespace std::chrono_literals;

// QTest data columns need a type known to Qt's meta-type system. The macro specializes a Qt
// template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<SettingsProgram>)

class PermissionMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs this with the slot of the same name without _data and runs that slot once per
    // row. The column name and type must match its QFETCH.
    void startsWithTheBusState_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("bus on") << true;
        QTest::newRow("bus off") << false;
    }

    void startsWithTheBusState()
    {
        QFETCH(bool, enabled);
        FakeAccessibility accessibility;
        accessibility.setEnabledQuietly(enabled);
        FakeAccessibilitySettings settings;
        PermissionMonitor monitor(accessibility, &settings);
        // No event loop has run since construction, so the state must be known without waiting for
        // a timer or an announcement.
        QCOMPARE(monitor.isTrusted(), enabled);
    }

    void anAnnouncedChangeIsSeenOnceAfterTheDelay()
    {
        FakeAccessibility accessibility;
        FakeAccessibilitySettings settings;
        // With polls an hour apart, only the announcement can bring the change.
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 30ms, .pollInterval = 1h});
        QSignalSpy changes(&monitor, &PermissionMonitor::trustedChanged);
        QList<bool> callbacks;
        monitor.setOnChange([&](bool trusted) { callbacks.append(trusted); });

        // Revoked, announced; announced again before the first read.
        accessibility.setEnabled(false);
        emit accessibility.enabledChanged(false);
        // A fresh fake counts as on, so this is still the state from construction.
        QVERIFY(monitor.isTrusted()); // not before the delay
        QTRY_VERIFY(!monitor.isTrusted());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().toBool(), false);
        QCOMPARE(callbacks, QList<bool> {false});

        // The next change proves no second one came in between.
        accessibility.setEnabled(true);
        QTRY_VERIFY(monitor.isTrusted());
        // A late second report of the first change would make this 3.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(callbacks, (QList<bool> {false, true}));
    }

    void thePollFindsAnUnannouncedChange()
    {
        FakeAccessibility accessibility;
        FakeAccessibilitySettings settings;
        // The reverse of the announcement test: only the 30 ms poll can find the change.
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 1h, .pollInterval = 30ms});
        QSignalSpy changes(&monitor, &PermissionMonitor::trustedChanged);

        accessibility.setEnabledQuietly(false);
        QTRY_VERIFY(!monitor.isTrusted());
        QCOMPARE(changes.count(), 1);
        // Found again when it changes back, and the change in between was told once.
        accessibility.setEnabledQuietly(true);
        QTRY_VERIFY(monitor.isTrusted());
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.first().first().toBool(), false);
    }

    void theBusIsAskedOnceAtATimeWithoutWaiting()
    {
        FakeAccessibility accessibility;
        FakeAccessibilitySettings settings;
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 1h, .pollInterval = 10ms});
        // Set after construction, so that the monitor starts from a known state and only later
        // questions are held.
        accessibility.holdAnswers = true;
        accessibility.setEnabledQuietly(false);

        // Many poll ticks while the bus keeps its answer: one question out, the monitor unchanged.
        QTRY_COMPARE(accessibility.enabledAsks, 1);
        // Past several poll ticks (they fall due before this wait ends).
        QVERIFY(waitPastTimersDueWithin(80ms));
        // About eight 10 ms ticks fit into the 80 ms wait, and none may add a question while one
        // is open.
        QCOMPARE(accessibility.enabledAsks, 1);
        QVERIFY(monitor.isAsking());
        QVERIFY(monitor.isTrusted());

        accessibility.answerHeldAsks();
        // The answer takes effect inside answerHeldAsks, so no QTRY is needed.
        QVERIFY(!monitor.isTrusted());
        // The ticks missed meanwhile make one more question, not one each.
        QTRY_COMPARE(accessibility.enabledAsks, 2);
        QVERIFY(waitPastTimersDueWithin(30ms));
        // The test leaves holdAnswers set, so the second question stays open and blocks further
        // ones: still 2 after another 30 ms.
        QCOMPARE(accessibility.enabledAsks, 2);
    }

    void requestingAccessSwitchesTheBusOn()
    {
        FakeAccessibility accessibility;
        accessibility.setEnabledQuietly(false);
        FakeAccessibilitySettings settings;
        // Neither a poll nor an announcement can act in time here, which leaves the request's own
        // answer to switch the monitor.
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 1h, .pollInterval = 1h});
        QSignalSpy changes(&monitor, &PermissionMonitor::trustedChanged);
        QSignalSpy switchedOn(&monitor, &PermissionMonitor::switchedOn);
        int callbacks = 0;
        monitor.setOnChange([&](bool) { ++callbacks; });

        monitor.requestAccess();
        QCOMPARE(accessibility.enableRequests, 1);
        // The bus says it is on when it has switched (later: nothing waits for it).
        QTRY_VERIFY(monitor.isTrusted());
        QCOMPARE(changes.count(), 1);
        // The caller is told so that it can say that programs started earlier need a restart.
        QCOMPARE(switchedOn.count(), 1);
        QVERIFY(monitor.switchedOnHere());
        // A switch the monitor asked for itself is told by the signals alone; the callback stays
        // silent, unlike after an announced change.
        QCOMPARE(callbacks, 0);

        // Once on, asking again only reads the state.
        monitor.requestAccess();
        QCOMPARE(accessibility.enableRequests, 1);
        QCOMPARE(switchedOn.count(), 1);
    }

    void requestingAccessWhenOnOnlyRefreshes()
    {
        FakeAccessibility accessibility;
        FakeAccessibilitySettings settings;
        PermissionMonitor monitor(accessibility, &settings, {.announcementDelay = 1h, .pollInterval = 1h});
        QSignalSpy switchedOn(&monitor, &PermissionMonitor::switchedOn);
        monitor.requestAccess();
        QCOMPARE(accessibility.enableRequests, 0);
        QCOMPARE(switchedOn.count(), 0);
        // This tells who switched the bus on, not whether it is on: false here although the
        // monitor is trusted.
        QVERIFY(!monitor.switchedOnHere());
        QVERIFY(monitor.isTrusted());
    }

    void opensTheDesktopSettingsWhenThereAreAny_data()
    {
        QTest::addColumn<bool>("available");
        QTest::newRow("a settings program") << true;
        QTest::newRow("none") << false;
    }

    void opensTheDesktopSettingsWhenThereAreAny()
    {
        QFETCH(bool, available);
        FakeAccessibility accessibility;
        FakeAccessibilitySettings settings;
        settings.available = available;
        PermissionMonitor monitor(accessibility, &settings);
        monitor.openAccessibilitySettings();
        // One call in both rows: the request is passed on even when no program is available.
        QCOMPARE(settings.openCount, 1);
    }

    void choosesTheSettingsProgramOfTheDesktop_data()
    {
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<std::optional<SettingsProgram>>("expected");
        const SettingsProgram gnome {"gnome-control-center", {"universal-access"}};
        const SettingsProgram kde {"systemsettings", {"kcm_access"}};
        const SettingsProgram xfce {"xfce4-accessibility-settings", {}};
        // With all three installed, the desktop's name alone decides the rows that use this list.
        const QStringList all {"gnome-control-center", "systemsettings", "xfce4-accessibility-settings"};
        QTest::newRow("GNOME") << "GNOME" << all << std::optional(gnome);
        // The desktop name may be a colon-separated list; here the match is its second entry.
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << all << std::optional(gnome);
        QTest::newRow("KDE") << "KDE" << all << std::optional(kde);
        QTest::newRow("XFCE") << "XFCE" << all << std::optional(xfce);
        // Another desktop's settings program would open on the wrong desktop, maybe blank.
        QTest::newRow("the desktop's own program is missing")
            << "KDE" << QStringList {"xfce4-accessibility-settings"} << std::optional<SettingsProgram>();
        // QTest checks each value against the column's type at run time, so the empty result is
        // spelled as the full optional type and not as nullopt.
        QTest::newRow("an unknown desktop") << "openbox" << all << std::optional<SettingsProgram>();
        QTest::newRow("no desktop named") << "" << all << std::optional<SettingsProgram>();
        QTest::newRow("nothing installed") << "GNOME" << QStringList {} << std::optional<SettingsProgram>();
    }

    void choosesTheSettingsProgramOfTheDesktop()
    {
        QFETCH(QString, currentDesktop);
        QFETCH(QStringList, installed);
        QFETCH(std::optional<SettingsProgram>, expected);
        // Answers from the row's list, so the programs on the test machine play no part in it.
        const auto isInstalled = [&](const QString& program) { return installed.contains(program); };
        QCOMPARE(chooseAccessibilitySettingsProgram(currentDesktop, isInstalled), expected);
    }
};

QTEST_MAIN(PermissionMonitorTest)
#include "test_permission_monitor.moc"
