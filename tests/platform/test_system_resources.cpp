// The computer's memory, free disk space and processors as this machine reports them.

#include "platform/SystemResources.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/statvfs.h>

using namespace scrivlet;

// Each answer is held against the same figure asked straight from the kernel, so the tests need no
// fixed numbers and fit whichever machine runs them.
class TestSystemResources : public QObject
{
    Q_OBJECT

private slots:
    void physicalMemoryIsTheKernelsTotal()
    {
        QFile meminfo(QStringLiteral("/proc/meminfo"));
        QVERIFY(meminfo.open(QIODevice::ReadOnly));
        // The kernel's "kB" are units of 1024 bytes: "MemTotal: 16384 kB" must come out as
        // 16777216.
        const QRegularExpressionMatch total = QRegularExpression(QStringLiteral("MemTotal:\\s+(\\d+) kB"))
                                                  .match(QString::fromLatin1(meminfo.readAll()));
        QVERIFY(total.hasMatch());
        QCOMPARE(SystemResources::system().physicalMemoryBytes(), total.captured(1).toLongLong() * 1024);
    }

    void freeSpaceIsTheVolumesAndCountsForFoldersStillToBeMade()
    {
        QTemporaryDir folder;
        // The struct keyword is needed because a function has the same name.
        struct statvfs volume
        {
        };
        QCOMPARE(statvfs(QFile::encodeName(folder.path()).constData(), &volume), 0);
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are
        // widened first: 2000000 blocks of 4096 bytes are 8192000000, too much for 32 bits.
        const qint64 expected = qint64(volume.f_bavail) * qint64(volume.f_frsize);
        // Other programs write meanwhile: a few megabytes of slack.
        const qint64 slack = 64LL << 20;

        const std::optional<qint64> existing = SystemResources::system().freeDiskBytes(folder.path());
        QVERIFY(existing);
        QVERIFY(qAbs(*existing - expected) < slack);

        // None of the three nested folders exists, and statvfs fails on a missing path, so the
        // answer has to be that of the volume they would be made on.
        const std::optional<qint64> toBeMade
            = SystemResources::system().freeDiskBytes(folder.filePath(QStringLiteral("not/yet/made")));
        QVERIFY(toBeMade);
        QVERIFY(qAbs(*toBeMade - expected) < slack);
    }

    // The processors this process may run on, whatever else is running on them.
    void usableProcessorsFollowTheAffinity()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        QCOMPARE(SystemResources::system().usableProcessors(), CPU_COUNT(&allowed));

        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first processor that is allowed, as processor 0 may be outside the mask, for
        // example in a container.
        for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
            if (CPU_ISSET(processor, &allowed)) {
                CPU_SET(processor, &one);
                break;
            }
        }
        QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
        const int usable = SystemResources::system().usableProcessors();
        // The old mask comes back before the result is compared: a failing QCOMPARE leaves the
        // function at once and would keep the thread on one processor.
        QCOMPARE(sched_setaffinity(0, sizeof allowed, &allowed), 0);
        QCOMPARE(usable, 1);
    }
};

QTEST_GUILESS_MAIN(TestSystemResources)
#include "test_system_resources.moc"
