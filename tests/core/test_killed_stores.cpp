#include "KilledStores.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace scrivlet::killed;

// Each store is saved in a loop by another process (store_saver), which is killed with SIGKILL
// after a random number of saves, wherever it is in the save under way, and then read back. The
// store must read as the last save that returned or the one under way, never a mix or an older
// one, and no temporary file of a cut-off write may be left once it is open again.
class TestKilledStores : public QObject
{
    Q_OBJECT

private:
    static constexpr int kills = 10;
    static constexpr int mostSavesBeforeAKill = 20;

    // The temporary files in `folder` and below.
    static QStringList temporaryFiles(const QString& folder)
    {
        QStringList found;
        QDirIterator files(
            folder, {QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext())
            found.append(files.next());
        return found;
    }

    // The number on the last whole line of what the saver wrote.
    static qint64 lastWholeLine(const QByteArray& output)
    {
        const QByteArray whole = output.left(output.lastIndexOf('\n'));
        return whole.mid(whole.lastIndexOf('\n') + 1).toLongLong();
    }

private slots:
    void killedSaverLeavesTheLastSaveOrTheNext_data()
    {
        QTest::addColumn<QString>("store");
        for (const QString& name : storeNames)
            QTest::newRow(qPrintable(name)) << name;
    }

    void killedSaverLeavesTheLastSaveOrTheNext()
    {
        QFETCH(QString, store);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());

        qint64 next = 1;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess saver;
            saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            saver.start(QStringLiteral(SCRIVLET_STORE_SAVER), {store, folder.path(), QString::number(next)});
            QVERIFY2(saver.waitForStarted(), qPrintable(saver.errorString()));
            const int saves = 1 + int(random.bounded(mostSavesBeforeAKill));
            QByteArray output;
            while (output.count('\n') < saves) {
                // A bound on a hung saver, not a measure of its speed.
                QVERIFY2(saver.waitForReadyRead(60'000), "the saver stopped saving");
                output += saver.readAllStandardOutput();
            }
            ::kill(pid_t(saver.processId()), SIGKILL);
            QVERIFY(saver.waitForFinished(60'000));
            output += saver.readAllStandardOutput();
            const qint64 last = lastWholeLine(output);
            QVERIFY(last >= next);

            const std::unique_ptr<SavedStore> reopened = openSavedStore(store, folder.path());
            const QString fromLast = reopened->differenceFrom(last);
            const QString fromNext = reopened->differenceFrom(last + 1);
            QVERIFY2(fromLast.isEmpty() || fromNext.isEmpty(),
                qPrintable(QStringLiteral("kill %1 (seed %2) after save %3 left %4")
                               .arg(kill)
                               .arg(seed)
                               .arg(last)
                               .arg(fromLast)));
            QCOMPARE(temporaryFiles(folder.path()), QStringList());
            next = fromNext.isEmpty() ? last + 2 : last + 1;
        }
    }
};

QTEST_GUILESS_MAIN(TestKilledStores)
#include "test_killed_stores.moc"
