// A program that gives itself a setting its runtimes read before main() starts again in place with
// it, and leaves a setting the user made alone; programs it starts later do not inherit it.
#include <QProcess>
#include <QTest>

// Each row starts the target program as a child with a prepared environment and compares the one
// line it prints about itself with the row's values.
class TestProgramRestart : public QObject
{
    Q_OBJECT

private slots:
    void startsAgainWithTheSettingUnlessItIsMade_data()
    {
        QTest::addColumn<QString>("made"); // NAME=value, or empty
        QTest::addColumn<QString>("beforeMain");
        QTest::addColumn<QString>("now");
        // The setting reads "on" before main() and is gone again once the program reports its
        // current environment.
        QTest::newRow("not made") << QString() << QStringLiteral("on") << QStringLiteral("(none)");
        QTest::newRow("made by the user")
            << QStringLiteral("SCRIVLET_TEST_SETTING=off") << QStringLiteral("off") << QStringLiteral("off");
        // The program gives itself nothing here, so the setting is absent at both moments.
        QTest::newRow("another of the user's settings that decides it")
            << QStringLiteral("SCRIVLET_TEST_OTHER_SETTING=1") << QStringLiteral("(none)") << QStringLiteral("(none)");
    }

    void startsAgainWithTheSettingUnlessItIsMade()
    {
        QFETCH(QString, made);
        QFETCH(QString, beforeMain);
        QFETCH(QString, now);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Values inherited from the shell that runs the tests would otherwise decide the outcome
        // in place of the row.
        environment.remove(QStringLiteral("SCRIVLET_TEST_SETTING"));
        environment.remove(QStringLiteral("SCRIVLET_RESTARTED_FOR"));
        environment.remove(QStringLiteral("SCRIVLET_TEST_OTHER_SETTING"));
        // The first section is the name, and everything after the first "=" is the value, further
        // "=" signs included.
        if (!made.isEmpty())
            environment.insert(made.section(u'=', 0, 0), made.section(u'=', 1));
        program.setProcessEnvironment(environment);
        // A restart has to hand on a URL, an argument with a space and an empty one unchanged.
        program.start(QStringLiteral(SCRIVLET_RESTART_TARGET),
            {QStringLiteral("scrivlet://fix"), QStringLiteral("two words"), QString()});
        QVERIFY(program.waitForStarted());
        // Read while the program still runs, since QProcess gives 0 once it has ended. The same id
        // in the output shows that the restart replaced the process rather than starting a second
        // one.
        const qint64 processId = program.processId();
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed(),
            QStringLiteral("before-main=%1 now=%2 marker=(none) pid=%3 [scrivlet://fix] [two words] []")
                .arg(beforeMain, now)
                .arg(processId));
    }
};

QTEST_GUILESS_MAIN(TestProgramRestart)
#include "test_program_restart.moc"
