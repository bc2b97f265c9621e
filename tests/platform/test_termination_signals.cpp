// SIGTERM, SIGINT and SIGHUP end the program the way Quit does, and end it even while the main
// thread is busy (reading a large file) instead of waiting for it.
#include <QProcess>
#include <QTest>

#include <csignal>

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void aBusyMainThreadDoesNotKeepTheProgramAlive_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void aBusyMainThreadDoesNotKeepTheProgramAlive()
    {
        QFETCH(int, signal);
        QProcess program;
        program.start(QStringLiteral(SCRIVLET_TERMINATION_TARGET));
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForReadyRead(10'000));
        QCOMPARE(program.readLine().trimmed(), QByteArray("ready"));
        ::kill(pid_t(program.processId()), signal);
        // The busy read lasts a minute: an end within this wait is the signal's.
        QVERIFY(program.waitForFinished(20'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + signal);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "test_termination_signals.moc"
