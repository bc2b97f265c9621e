/*
 * Drives HistoryStore through real files in a temporary folder and checks both the records in
 * memory and what is left on disk. The tests share that folder and a fake clock; init() deletes
 * the main history file and resets the clock before each one, so other files a test creates stay
 * until it removes them. Persistence is checked by opening a second store on the same path. Tests
 * of damaged or planted files write them before constructing the store, because the records are
 * expected right after construction.
 */
#include "memory/HistoryStore.h"
#include "platform/fake/FakeClock.h"
#include "support/PlantedFiles.h"
#include "support/SetAsideCopies.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using scrivlet::test::Planted;

namespace {

// A fixed UTC moment keeps the cut-off arithmetic exact to the second, whenever and wherever the
// tests run.
const QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);

// Only the date and the result vary between calls. The random id is what remove() and
// markReplaced() go by, so a test that needs it later has to keep the returned record.
FixRecord record(const QDateTime& date, const QString& result = QStringLiteral("Fixed text."))
{
    return {
        .id = QUuid::createUuid(),
        .date = date,
        .actionID = QStringLiteral("fix"),
        .actionName = QStringLiteral("Fix"),
        .appName = QStringLiteral("Mail"),
        .engineName = QStringLiteral("Local"),
        .original = QStringLiteral("fixd text"),
        .result = result,
        .changes = 2,
        .seconds = 1.25,
    };
}

} // namespace

class TestHistoryStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    // The stores work with this same object, so advancing it after a store was built changes what
    // that store's next prune() drops.
    FakeClock m_clock {now};

    // The names of set-aside copies and temporary files that the tests below plant or look for are
    // built from this file name, so changing it means changing those too.
    QString path() const { return m_folder.filePath(QStringLiteral("recent-fixes.json")); }

private slots:
    // QTest calls this before each test function and each data row. Without it, a store would load
    // the fixes the previous test left behind, and checks that no file exists would fail.
    void init()
    {
        QFile::remove(path());
        m_clock.set(now);
    }

    void recordsTravelThroughTheFile()
    {
        HistoryStore store(path(), m_clock);
        const FixRecord added = record(now);
        store.add(added, 7);
        // Keeps only the read bits for group and others and expects none of them set: the file
        // holds the user's own text, so other accounts must not be able to read it.
        QCOMPARE(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        const HistoryStore reloaded(path(), m_clock);
        QCOMPARE(reloaded.records(), QList<FixRecord>({added}));
    }

    void retentionKeepsTheCutOffSecond()
    {
        HistoryStore store(path(), m_clock);
        // Seven days are 604800 seconds. One record lies exactly that far back and must stay; the
        // other, at 604801 seconds, must go.
        const FixRecord atCutOff = record(now.addSecs(-7 * 86400));
        const FixRecord older = record(now.addSecs(-7 * 86400 - 1));
        // A retention of 30 days lets both records through the adds, so that the cut is left to
        // prune(7).
        store.add(older, 30);
        store.add(atCutOff, 30);
        store.prune(7);
        QCOMPARE(store.records(), QList<FixRecord>({atCutOff}));
        // One second later the remaining record is 604801 seconds old and is dropped. With no
        // records left the file itself is removed, rather than kept with an empty array in it.
        m_clock.advance(1);
        store.prune(7);
        QVERIFY(store.records().isEmpty());
        QVERIFY(!QFileInfo::exists(path()));
    }

    void historyOffStoresNothing()
    {
        HistoryStore store(path(), m_clock);
        // A retention of 0 days means that history is off, so the add neither keeps the record nor
        // creates a file.
        store.add(record(now), 0);
        QVERIFY(store.records().isEmpty());
        QVERIFY(!QFileInfo::exists(path()));
        // A stored record and its file have to exist first, to show that prune(0) takes away both.
        store.add(record(now), 1);
        store.prune(0);
        QVERIFY(store.records().isEmpty());
        QVERIFY(!QFileInfo::exists(path()));
    }

    void capsAtFiveHundredOnAdd()
    {
        HistoryStore store(path(), m_clock);
        // The results run from "0" to "499". New records go to the front, so the add after this
        // loop pushes "0" off the end and leaves "1" as the last.
        for (int index = 0; index < 500; ++index)
            store.add(record(now, QString::number(index)), 7);
        QCOMPARE(store.records().size(), 500);
        store.add(record(now, QStringLiteral("newest")), 7);
        QCOMPARE(store.records().size(), 500);
        QCOMPARE(store.records().first().result, QStringLiteral("newest"));
        QCOMPARE(store.records().last().result, QStringLiteral("1"));
    }

    void markReplacedSavesOnlyForAKnownRecord()
    {
        HistoryStore store(path(), m_clock);
        const FixRecord added = record(now);
        store.add(added, 7);
        // Deleting the file behind the store's back makes saving visible: if the file is there
        // again after a call, that call wrote it.
        QVERIFY(QFile::remove(path()));
        store.markReplaced(QUuid::createUuid());
        QVERIFY(!QFileInfo::exists(path()));
        store.markReplaced(added.id);
        QVERIFY(store.records().first().replaced);
        QVERIFY(QFile::remove(path()));
        // Marking a record that is already marked still writes the file.
        store.markReplaced(added.id);
        QVERIFY(QFileInfo::exists(path()));
    }

    void deleteAndClearAll()
    {
        HistoryStore store(path(), m_clock);
        const FixRecord first = record(now);
        store.add(first, 7);
        store.add(record(now), 7);
        QVERIFY(QFile::remove(path()));
        store.remove(QUuid::createUuid());
        QVERIFY(QFileInfo::exists(path())); // rewritten even when nothing was removed
        store.remove(first.id);
        QCOMPARE(store.records().size(), 1);
        // Attached only now, so that it counts the signal from clearAll() and not those of the
        // calls before.
        QSignalSpy changed(&store, &HistoryStore::recordsChanged);
        store.clearAll();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!QFileInfo::exists(path()));
        // A cleared store stays usable: the next add creates the file again.
        store.add(record(now), 7);
        QVERIFY(QFileInfo::exists(path()));
    }

    // "b" is an hour old and "a" only a minute, yet "b" comes first because it was added last. The
    // order follows the adding, not the dates.
    void insertionOrderStays()
    {
        HistoryStore store(path(), m_clock);
        store.add(record(now.addSecs(-60), QStringLiteral("a")), 7);
        store.add(record(now.addSecs(-3600), QStringLiteral("b")), 7);
        QCOMPARE(store.records().first().result, QStringLiteral("b"));
    }

    // An editor may write the file back with a UTF-8 byte-order mark in front: the fixes are still
    // there, and nothing is set aside.
    void aFileStartingWithAByteOrderMarkReads()
    {
        // The é takes two bytes in UTF-8, so the comparison also shows that the text after the
        // mark is still decoded as UTF-8.
        const QList<FixRecord> records {record(now, QStringLiteral("Fixéd text.")), record(now.addSecs(-60))};
        {
            // The inner block closes the file, and with that flushes it, before the store reads
            // it.
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            nlohmann::json array = nlohmann::json::array();
            for (const FixRecord& each : records)
                array.push_back(writeFixRecord(each));
            file.write("\xEF\xBB\xBF" + QByteArray::fromStdString(array.dump()));
        }
        HistoryStore store(path(), m_clock);
        QCOMPARE(store.records(), records);
        // Setting aside happens on a save, and a removal saves. Only after it does an empty
        // setAsidePath() show that the file was taken as readable.
        store.remove(records.last().id);
        QVERIFY(store.setAsidePath().isEmpty());
        QCOMPARE(HistoryStore(path(), m_clock).records(), QList<FixRecord> {records.first()});
    }

    void unreadableFileIsKeptAsideByTheNextSave()
    {
        const QByteArray good = QByteArray::fromStdString(nlohmann::json::array({writeFixRecord(record(now))}).dump());
        // A single record without "replaced" makes the whole file unreadable: the sound record
        // next to it is not loaded either.
        nlohmann::json withoutReplaced = writeFixRecord(record(now));
        withoutReplaced.erase("replaced");
        const QByteArray unreadable
            = QByteArray::fromStdString(nlohmann::json::array({writeFixRecord(record(now)), withoutReplaced}).dump());
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(unreadable);
        }
        HistoryStore store(path(), m_clock);
        QVERIFY(store.records().isEmpty());
        store.remove(QUuid::createUuid()); // would remove the file
        // With no records in memory, this save would delete the file, so its bytes must have been
        // moved aside first. They are compared unchanged below.
        QVERIFY(!store.setAsidePath().isEmpty());
        QFile aside(store.setAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), unreadable);
        QVERIFY(!good.isEmpty());
    }

    // Each row starts from a freshly written, valid record and spoils one key, so the error can
    // only come from that key.
    void recordsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        nlohmann::json object = writeFixRecord(record(now));
        object["changes"] = 2.5;
        QTest::newRow("fractional changes") << QByteArray::fromStdString(object.dump()) << "changes";
        object = writeFixRecord(record(now));
        object["id"] = "nope";
        QTest::newRow("bad id") << QByteArray::fromStdString(object.dump()) << "id";
        object = writeFixRecord(record(now));
        object.erase("appName");
        QTest::newRow("missing app") << QByteArray::fromStdString(object.dump()) << "appName";
    }

    void recordsReadStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        const auto read = readFixRecord(nlohmann::json::parse(json.toStdString()));
        QVERIFY(!read);
        QCOMPARE(read.error(), key);
    }

    void planted_data() { test::addPlantedRows(); }

    // What is not a history file is neither waited on nor read into memory; the first save keeps it
    // aside as it is.
    void planted()
    {
        QFETCH(Planted, planted);
        // Each kind of planted entry gets a name of its own, because init() clears only the usual
        // history file and the folder is shared by the rows.
        const QString planted_path = m_folder.filePath(QStringLiteral("planted-%1.json").arg(int(planted)));
        QVERIFY(test::plant(planted, planted_path));

        HistoryStore store(planted_path, m_clock);
        QVERIFY(store.records().isEmpty());
        // This first save moves the planted entry aside and then writes a regular file, from which
        // a new store reads exactly this one record.
        store.add(record(now), 7);
        QVERIFY(test::isPlanted(planted, store.setAsidePath()));
        QVERIFY(test::isRegularFile(planted_path));
        QCOMPARE(HistoryStore(planted_path, m_clock).records().size(), 1);
    }

    // A clearing that did not reach the disk is told: the records would be back at the next start.
    void aFailedRemovalIsReported()
    {
        // A path below a regular file cannot be reached as a file, so removal fails there without
        // changing any permissions.
        QFile notAFolder(m_folder.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        notAFolder.close();
        HistoryStore store(notAFolder.fileName() + QStringLiteral("/recent-fixes.json"), m_clock);
        QVERIFY(store.clearAll().has_value());
        QVERIFY(store.remove(QUuid::createUuid()).has_value());

        // The counterpart: where the file can be removed, clearAll() returns nullopt, so an error
        // really stands for a failure.
        HistoryStore writable(path(), m_clock);
        writable.add(record(now), 7);
        QCOMPARE(writable.clearAll(), std::nullopt);
        QVERIFY(!QFile::exists(path()));
    }

    void clearAllLeavesNothingBehind_data()
    {
        QTest::addColumn<bool>("savedBefore");
        QTest::newRow("unreadable file set aside by an earlier save") << true;
        QTest::newRow("unreadable file still in place") << false;
    }

    // Cleared fixes are gone for good: no file, and no copy of an unreadable one, whether this start
    // or an earlier one kept it. Other files beside it stay.
    void clearAllLeavesNothingBehind()
    {
        QFETCH(bool, savedBefore);
        // The record lacks required keys such as "appName", so the store treats the file as
        // unreadable.
        QVERIFY(test::writeBytes(path(), "[{\"result\":\"an old fix\"}]"));
        QVERIFY(test::plantEarlierCopies(path()));
        QVERIFY(QDir().mkdir(path() + QStringLiteral(".unreadable-20250103-090000-000")));
        const QString otherStore = m_folder.filePath(QStringLiteral("memory.json.unreadable-20250101-090000-000"));
        const QString backup = path() + QStringLiteral(".bak");
        QVERIFY(test::writeBytes(otherStore, "kept"));
        QVERIFY(test::writeBytes(backup, "kept"));

        HistoryStore store(path(), m_clock);
        if (savedBefore) {
            store.add(record(now), 7);
            // The five are the copy this add made, the folder created above, which is listed by
            // its name too, and three from plantEarlierCopies().
            QCOMPARE(test::setAsideCopies(path()).size(), 5);
        }
        QCOMPARE(store.clearAll(), std::nullopt);
        QVERIFY(store.records().isEmpty());
        QVERIFY(!QFileInfo::exists(path()));
        // A folder of that name never held fixes and is left.
        QCOMPARE(test::setAsideCopies(path()),
            QStringList({QStringLiteral("recent-fixes.json.unreadable-20250103-090000-000")}));
        QVERIFY(store.setAsidePath().isEmpty());
        QVERIFY(QFileInfo::exists(otherStore));
        QVERIFY(QFileInfo::exists(backup));
        QVERIFY(HistoryStore(path(), m_clock).records().isEmpty());
        // init() would leave these in place, and mkdir() returns false for a folder that exists,
        // so the next row would fail at its setup without this tidying.
        QVERIFY(QDir().rmdir(path() + QStringLiteral(".unreadable-20250103-090000-000")));
        QVERIFY(QFile::remove(otherStore) && QFile::remove(backup));
    }

    // A clearing or a removal the disk refused keeps the records the file still holds, and says why.
    void aClearThatCannotRemoveTheFileKeepsTheRecords()
    {
        const QString inFolder = m_folder.filePath(QStringLiteral("data/recent-fixes.json"));
        QVERIFY(QDir().mkpath(QFileInfo(inFolder).absolutePath()));
        HistoryStore store(inFolder, m_clock);
        const FixRecord kept = record(now);
        store.add(kept, 7);
        QVERIFY(test::blockFolder(inFolder));
        // The spy starts after the successful add. It must stay at 0, since neither refused call
        // changes the records and listeners have nothing to update.
        QSignalSpy changed(&store, &HistoryStore::recordsChanged);
        const std::optional<FileWriteError> failure = store.clearAll();
        QVERIFY(failure);
        QVERIFY(failure->message.contains(QStringLiteral("recent-fixes.json")));
        QCOMPARE(store.records().size(), 1);
        QVERIFY(store.remove(kept.id));
        QCOMPARE(store.records(), QList<FixRecord> {kept});
        QCOMPARE(changed.size(), 0);
        QVERIFY(test::restoreFolder(inFolder));
        // A new store shows that the record was still on disk. After that the first store clears
        // as usual, so a failed attempt does not keep it from succeeding later.
        QCOMPARE(HistoryStore(inFolder, m_clock).records().size(), 1);
        QCOMPARE(store.clearAll(), std::nullopt);
        QVERIFY(HistoryStore(inFolder, m_clock).records().isEmpty());
    }

    void aStaleTemporaryFileIsRemovedWhenTheStoreOpens()
    {
        // Shaped like a temporary file of this very history file: a dot, its name, a hexadecimal
        // part and ".tmp". Constructing the store is enough to remove it; no save is needed.
        const QString stale = m_folder.filePath(QStringLiteral(".recent-fixes.json.00000000deadbeef.tmp"));
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        HistoryStore store(path(), m_clock);
        QVERIFY(!QFile::exists(stale));
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "test_history_store.moc"
