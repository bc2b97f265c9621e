// How llama.cpp's threads wait in the running program: its OpenMP runtime, which reads how its
// threads wait from the environment once as it loads, reports the program's spin limit, or the
// user's own choice where the user made one; and a program that Scrivlet starts (here the
// desktop's handler index, which it refreshes at its start) inherits only what the user set.
// Started again for the spin limit or not, the process is called scrivlet.
#include "ProgramOnDesktop.h"
#include "engines/LlamaThreadWaiting.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// The last value OpenMP reported for `name` (OMP_DISPLAY_ENV): the one in force once the program
// has started, should it have started more than once in its process.
QString lastReported(const QString& report, const QString& name)
{
    const QRegularExpression line(
        QStringLiteral("^\\s*%1 = '([^']*)'$").arg(name), QRegularExpression::MultilineOption);
    QString value;
    for (const QRegularExpressionMatch& match : line.globalMatch(report))
        value = match.captured(1);
    return value;
}

// An environment as `env` prints it.
QMap<QString, QString> parseEnvironment(const QByteArray& printed)
{
    QMap<QString, QString> variables;
    for (const QByteArray& line : printed.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            variables.insert(QString::fromLocal8Bit(line.left(equals)), QString::fromLocal8Bit(line.mid(equals + 1)));
    }
    return variables;
}

// The name the kernel gives process `pid` (as ps, top and killall show it), and whether
// `pgrep -x scrivlet` finds it.
QString namesOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QStringLiteral("(gone)");
    const QString name = QString::fromLocal8Bit(comm.readAll().trimmed());
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-x"), QStringLiteral("scrivlet")});
    pgrep.waitForFinished(programTimeout);
    const QStringList found = QString::fromLatin1(pgrep.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return name
        + (found.contains(QString::number(pid)) ? QStringLiteral(", found by pgrep -x scrivlet")
                                                : QStringLiteral(", not found by pgrep -x scrivlet"));
}

} // namespace

class LlamaThreadWaitingDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { settleProgramSettings(); }

    void theRuntimeWaitsAsSetAndChildrenInheritOnlyTheUsersChoice_data()
    {
        QTest::addColumn<QString>("usersChoice"); // NAME=value, or empty
        QTest::addColumn<QString>("spinCount"); // as OpenMP reports it
        QTest::addColumn<QString>("waitPolicy");

        QTest::newRow("no choice of the user")
            << QString() << QString::fromLatin1(llamaThreadSpinCount) << QStringLiteral("PASSIVE");
        QTest::newRow("the user's spin count")
            << QStringLiteral("GOMP_SPINCOUNT=5") << QStringLiteral("5") << QStringLiteral("PASSIVE");
        QTest::newRow("the user's wait policy")
            << QStringLiteral("OMP_WAIT_POLICY=passive") << QStringLiteral("0") << QStringLiteral("PASSIVE");
    }

    void theRuntimeWaitsAsSetAndChildrenInheritOnlyTheUsersChoice()
    {
        QFETCH(QString, usersChoice);
        QFETCH(QString, spinCount);
        QFETCH(QString, waitPolicy);

        // A stand-in for the handler index's tool, first on the path, that writes down the
        // environment it was started with.
        QTemporaryDir tools;
        QVERIFY(tools.isValid());
        const QString childEnvironment = tools.filePath(QStringLiteral("environment"));
        QFile tool(tools.filePath(QStringLiteral("update-desktop-database")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write(
            QStringLiteral("#!/bin/sh\nenv > '%1.part' && mv '%1.part' '%1'\n").arg(childEnvironment).toLocal8Bit());
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"GOMP_SPINCOUNT", "OMP_WAIT_POLICY", "SCRIVLET_RESTARTED_FOR"})
            environment.remove(QString::fromLatin1(name));
        if (!usersChoice.isEmpty())
            environment.insert(usersChoice.section(u'=', 0, 0), usersChoice.section(u'=', 1));
        environment.insert(QStringLiteral("OMP_DISPLAY_ENV"), QStringLiteral("verbose"));
        environment.insert(QStringLiteral("PATH"), tools.path() + u':' + environment.value(QStringLiteral("PATH")));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(SCRIVLET_PROGRAM));
        QVERIFY(program.waitForStarted(programTimeout));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(childEnvironment), programTimeout);
        // Seen while it runs: the name system monitors, ps, pgrep and killall go by.
        const QString names = namesOf(program.processId());
        program.terminate();
        QVERIFY(program.waitForFinished(programTimeout));
        QCOMPARE(names, QStringLiteral("scrivlet, found by pgrep -x scrivlet"));

        const QString report = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(lastReported(report, QStringLiteral("GOMP_SPINCOUNT")), spinCount);
        QCOMPARE(lastReported(report, QStringLiteral("OMP_WAIT_POLICY")), waitPolicy);

        QFile printed(childEnvironment);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const QMap<QString, QString> inherited = parseEnvironment(printed.readAll());
        QVERIFY(inherited.contains(QStringLiteral("PATH")));
        QVERIFY(!inherited.contains(QStringLiteral("SCRIVLET_RESTARTED_FOR")));
        for (const char* name : {"GOMP_SPINCOUNT", "OMP_WAIT_POLICY"}) {
            const QString variable = QString::fromLatin1(name);
            QCOMPARE(inherited.value(variable, QStringLiteral("(none)")),
                usersChoice.section(u'=', 0, 0) == variable ? usersChoice.section(u'=', 1) : QStringLiteral("(none)"));
        }
    }
};

QTEST_GUILESS_MAIN(LlamaThreadWaitingDesktopTest)
#include "test_llama_thread_waiting_desktop.moc"
