/*
 * Checks a typed key-value store kept in a JSON file, where each entry holds a type and a value.
 * Setters change the store at once, while the write waits for the event loop, a flush, the store's
 * destruction, the application's quit or another store opening the same file. The tests therefore
 * look at results in three ways: through the same store, through a second store on the same path,
 * or by parsing the file itself. Files that cannot be used are moved aside before anything new is
 * written.
 */
#include "core/UserDefaults.h"
#include "support/FileInspection.h"
#include "support/PlantedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using scrivlet::UserDefaults;
using scrivlet::test::Planted;

namespace {

// The settings file as it is on disk, whatever a store of this process holds.
nlohmann::json storedFile(const QString& path)
{
    // With exceptions turned off in the last argument, text that is not JSON gives a discarded
    // value here instead of a throw.
    const QByteArray bytes = scrivlet::test::contentsOf(path);
    return nlohmann::json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

private:
    // Gives a path in the shared folder that no earlier call has given, without creating the file,
    // so a store opened on it starts empty.
    QString freshPath() { return m_folder.filePath(QStringLiteral("defaults-%1.json").arg(++m_counter)); }

    QTemporaryDir m_folder;
    // QTest runs all the tests on one object, so the count carries on from test to test and names
    // do not repeat.
    int m_counter = 0;

private slots:
    // The first store is destroyed at the end of the inner block, so what the second one returns
    // has been through the file.
    void everyTypeRoundTripsThroughTheFile()
    {
        const QString path = freshPath();
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(1765700000123, Qt::UTC);
        // The length is given because the first byte is zero and would end the text. The literal
        // is in two parts because the b of "binary" would otherwise be read as another digit of
        // \xff. That makes 3 + 6 = 9 bytes.
        const QByteArray bytes("\x00\x01\xff"
                               "binary",
            9);
        const QMap<QString, QString> dictionary {{"openai", "sk-…"}, {"ключ", "значение"}};
        {
            UserDefaults defaults(path);
            defaults.setBool("a.bool", true);
            // This is -(2^53 + 1), which a double cannot hold. Passing through one would change
            // the last digit from 3 to 2.
            defaults.setInteger("a.integer", -9007199254740993LL);
            defaults.setDouble("a.double", 0.35);
            // A whole number stored as a double must come back as a double, so its type cannot be
            // worked out from how the number looks.
            defaults.setDouble("a.wholeDouble", 5.0);
            defaults.setString("a.string", QStringLiteral("Größe “quoted” 😀"));
            defaults.setDate("a.date", date);
            defaults.setData("a.data", bytes);
            defaults.setStringList("a.list", {"one", "", "three"});
            defaults.setStringDictionary("a.dictionary", dictionary);
        }
        UserDefaults reopened(path);
        QCOMPARE(reopened.boolValue("a.bool"), std::optional(true));
        QCOMPARE(reopened.integer("a.integer"), std::optional<qint64>(-9007199254740993LL));
        QCOMPARE(reopened.doubleValue("a.double"), std::optional(0.35));
        QCOMPARE(reopened.type("a.wholeDouble"), std::optional(UserDefaults::Type::Double));
        // An integer is not read out of a double, even when the value is whole.
        QCOMPARE(reopened.integer("a.wholeDouble"), std::nullopt);
        QCOMPARE(reopened.string("a.string"), std::optional(QStringLiteral("Größe “quoted” 😀")));
        QCOMPARE(reopened.date("a.date"), std::optional(date));
        QCOMPARE(reopened.data("a.data"), std::optional(bytes));
        QCOMPARE(reopened.stringList("a.list"), std::optional(QStringList {"one", "", "three"}));
        QCOMPARE(reopened.stringDictionary("a.dictionary"), std::optional(dictionary));
    }

    // A getter answers nullopt both for a missing key and for another type; type() and contains()
    // tell the two cases apart.
    void absentIsToldApartFromWrongType()
    {
        UserDefaults defaults(freshPath());
        defaults.setString("key", "text");
        defaults.setInteger("count", 5);

        QCOMPARE(defaults.integer("key"), std::nullopt);
        QCOMPARE(defaults.type("key"), std::optional(UserDefaults::Type::String));
        QVERIFY(defaults.contains("key"));

        QCOMPARE(defaults.integer("missing"), std::nullopt);
        QCOMPARE(defaults.type("missing"), std::nullopt);
        QVERIFY(!defaults.contains("missing"));

        // A stored whole number is also a valid double, never the other way round.
        QCOMPARE(defaults.doubleValue("count"), std::optional(5.0));

        // An empty value is present, not absent.
        defaults.setString("shortcut", QString());
        QCOMPARE(defaults.string("shortcut"), std::optional(QString()));
    }

    // Of the five calls, three signal: the first set, the change from integer to double, and the
    // first remove. Setting an equal value and removing a missing key are silent.
    void removeAndChangeSignalsFireOnlyOnRealChanges()
    {
        UserDefaults defaults(freshPath());
        QSignalSpy changed(&defaults, &UserDefaults::changed);
        defaults.setInteger("n", 1);
        defaults.setInteger("n", 1);
        defaults.setDouble("n", 1.0); // a different type is a change
        defaults.remove("n");
        defaults.remove("n");
        QCOMPARE(changed.count(), 3);
        QVERIFY(!defaults.contains("n"));
        UserDefaults reopened(defaults.filePath());
        QVERIFY(!reopened.contains("n"));
    }

    void fileIsPrivate()
    {
        // With no umask the mode of the file is the one the store asked for; a usual mask of 022
        // or 077 could hide bits that are too open. The mask belongs to the whole process, so it
        // is put back before the checks, which may return early.
        const mode_t previous = ::umask(0);
        UserDefaults defaults(freshPath());
        defaults.setBool("x", true);
        // The write would otherwise wait for the event loop, and there would be no file to examine
        // yet.
        defaults.flush();
        ::umask(previous);
        // An empty initialiser, not a type definition: it zeroes the variable. The word struct is
        // needed because a function is also called stat.
        struct stat status
        {
        };
        QCOMPARE(::stat(QFile::encodeName(defaults.filePath()).constData(), &status), 0);
        // The mask drops the file type bits, leaving the permissions.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    // The rows go from text that does not parse, over a wrong top level, to single bad entries.
    // One bad entry is enough to set the whole file aside.
    void unreadableFileIsKeptAsideAndNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not JSON") << QByteArray("{ this is not json");
        QTest::newRow("not an object") << QByteArray("[1, 2, 3]");
        QTest::newRow("unknown type") << QByteArray(R"({"k": {"type": "colour", "value": "red"}})");
        // The value is an array, as the type asks, but its element is a number and not a string,
        // so elements are checked too.
        QTest::newRow("value of the wrong shape") << QByteArray(R"({"k": {"type": "stringList", "value": [1]}})");
        QTest::newRow("entry without a value") << QByteArray(R"({"k": {"type": "bool"}})");
    }

    void unreadableFileIsKeptAsideAndNeverOverwritten()
    {
        QFETCH(QByteArray, contents);
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();

        UserDefaults defaults(path);
        QVERIFY(defaults.keys().isEmpty());
        QVERIFY(!defaults.setAsidePath().isEmpty());
        // Writing after the failed load is the point of the test: the new file must take the old
        // path while the old bytes stay where they were moved.
        defaults.setBool("after", true);

        QFile aside(defaults.setAsidePath());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), contents);
        // The first store is still alive, so this second one shows that the new setting can be
        // read at the original path.
        QCOMPARE(UserDefaults(path).boolValue("after"), std::optional(true));
    }

    // A writer killed at any moment leaves the old or the new file, never a torn one.
    void killedWriterLeavesOldOrNewContent()
    {
        const QString path = freshPath();
        // Long values of one repeated letter give the kill a real chance to land during a write,
        // and a mixture of the two would equal neither.
        const QString first(200000, QLatin1Char('a'));
        const QString second(200000, QLatin1Char('b'));
        // The temporary store is destroyed at the end of the statement, which writes the file, so
        // even the first round has an old content to fall back on.
        UserDefaults(path).setString("big", first);

        for (int round = 0; round < 20; ++round) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The child loops until it is killed. It must not leave this block, or it would go
                // on running the tests as a second process and clean up the shared folder.
                UserDefaults writer(path);
                for (int write = 0;; ++write) {
                    writer.setString("big", write % 2 ? first : second);
                    // No event loop runs in the child, so each change has to be flushed to reach
                    // the disk.
                    writer.flush();
                }
            }
            // The delay grows from 5 to 24 milliseconds over the 20 rounds, so the kill lands at
            // different points of a write.
            QTest::qSleep(5 + round);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);

            // The child has been waited for by now, so nothing is writing while this store reads.
            UserDefaults reader(path);
            QVERIFY2(reader.setAsidePath().isEmpty(), "the file was torn");
            const auto value = reader.string("big");
            QVERIFY(value == first || value == second);
        }
    }

    void planted_data() { scrivlet::test::addPlantedRows(); }

    // What is not a settings file is neither waited on nor read into memory: it is kept aside as it
    // is, and the store starts empty.
    void planted()
    {
        QFETCH(Planted, planted);
        const QString path = freshPath();
        QVERIFY(scrivlet::test::plant(planted, path));

        UserDefaults defaults(path);
        QVERIFY(defaults.keys().isEmpty());
        // What was set aside must still be the planted thing itself, not a copy of its contents or
        // an empty file.
        QVERIFY(scrivlet::test::isPlanted(planted, defaults.setAsidePath()));
        defaults.setBool("after", true);
        defaults.flush();
        // The first write puts an ordinary file at the path that the planted thing occupied.
        QVERIFY(scrivlet::test::isRegularFile(path));
        QCOMPARE(UserDefaults(path).boolValue("after"), std::optional(true));
    }

    // The changes of one turn of the event loop are one write, made when control returns to it;
    // a store opened on the same file meanwhile sees them.
    void changesOfOneTurnAreWrittenTogether()
    {
        const QString path = freshPath();
        UserDefaults defaults(path);
        defaults.setString("stats.day", "2026-3-7");
        defaults.setInteger("stats.fixesToday", 4);
        defaults.setInteger("stats.totalFixes", 40);
        // Three changes have been made and control has not gone back to the event loop, so nothing
        // is on disk yet.
        QVERIFY(!QFile::exists(path));

        // QTRY_VERIFY runs the event loop while it waits, and that gives the store its turn to
        // write.
        QTRY_VERIFY(QFile::exists(path));
        const nlohmann::json stored = storedFile(path);
        QVERIFY(stored["stats.day"]["value"] == "2026-3-7");
        QVERIFY(stored["stats.fixesToday"]["value"] == 4);
        QVERIFY(stored["stats.totalFixes"]["value"] == 40);

        defaults.setInteger("stats.totalFixes", 41);
        // Nothing returns to the event loop between the change and this second store, so opening
        // it has to bring the pending 41 along.
        QCOMPARE(UserDefaults(path).integer("stats.totalFixes"), std::optional<qint64>(41));
    }

    // A file that cannot be written is said once, not at every change; each later change tries
    // again, and once a write works everything set meanwhile is in the file.
    void aFailedWriteIsSaidOnceAndTheNextChangeTriesAgain()
    {
        // A folder in the file's path that is a regular file: not writable even for root.
        const QString blocker = m_folder.filePath(QStringLiteral("blocked-%1").arg(++m_counter));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString path = blocker + QStringLiteral("/defaults.json");
        UserDefaults defaults(path);
        QSignalSpy failures(&defaults, &UserDefaults::saveFailed);
        defaults.setBool("first", true);
        // The set itself does not report the failure. The signal comes with the delayed write, so
        // the loop has to run.
        QTRY_COMPARE(failures.count(), 1);
        QVERIFY(failures.first().first().toString().contains(path));
        QVERIFY(defaults.isSaveFailing());
        defaults.setBool("second", true);
        defaults.flush();
        // The flush tried again and failed again, but the store was already known to be failing,
        // so the count stays at 1.
        QCOMPARE(failures.count(), 1);

        // Swapping the file for a folder of the same name makes the path writable. The store
        // learns of it at its next write, which the third change brings about.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker));
        defaults.setBool("third", true);
        defaults.flush();
        QVERIFY(!defaults.isSaveFailing());
        const nlohmann::json stored = storedFile(path);
        QVERIFY(
            stored["first"]["value"] == true && stored["second"]["value"] == true && stored["third"]["value"] == true);

        // A new run of failures is said again.
        QVERIFY(QDir(blocker).removeRecursively());
        // The path is blocked again by a regular file, which can be created only after the folder
        // of that name has gone.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        defaults.setBool("fourth", true);
        defaults.flush();
        // The successful write in between ended the first run of failures, so this one is reported
        // as the second.
        QCOMPARE(failures.count(), 2);
    }

    void pendingChangesAreWrittenWhenTheApplicationQuits()
    {
        const QString path = freshPath();
        UserDefaults defaults(path);
        // The timer fires inside exec(), so the change is made while the loop is running and the
        // quit follows in the same turn.
        QTimer::singleShot(0, this, [&] {
            defaults.setBool("late", true);
            // The loop stops before the store's own turn comes: only the quit is left to write it.
            QCoreApplication::removePostedEvents(&defaults);
            QCoreApplication::exit(0);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        // The store is still alive here, so its destructor cannot have been what wrote the file.
        QVERIFY(storedFile(path)["late"]["value"] == true);
    }

    void aStaleTemporaryFileIsRemovedWhenTheStoreOpens()
    {
        const QString path = freshPath();
        const QString folder = QFileInfo(path).absolutePath();
        const QString name = QFileInfo(path).fileName();
        // A leftover is recognised by its name: a dot, the settings file's name, 16 hexadecimal
        // digits and .tmp.
        const QString stale = QStringLiteral("%1/.%2.0123456789abcdef.tmp").arg(folder, name);
        // This one differs just in the settings file it belongs to. Another store could be writing
        // it, so it must stay.
        const QString someoneElses = QStringLiteral("%1/.other.json.0123456789abcdef.tmp").arg(folder);
        for (const QString& file : {stale, someoneElses}) {
            QFile planted(file);
            QVERIFY(planted.open(QIODevice::WriteOnly));
        }
        UserDefaults defaults(path);
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(someoneElses));
    }

    void copyValueKeepsAnEntryThatDoesNotDecode()
    {
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The type is known and the value is a string, so the file loads and is not set aside. The
        // text is not base64, though, so decoding fails when the value is asked for.
        file.write(R"({"actions.v1": {"type": "data", "value": "not*base64!"}})");
        file.close();

        UserDefaults defaults(path);
        QCOMPARE(defaults.data("actions.v1"), std::nullopt);
        // The entry is copied as stored, without decoding, so even a value data() cannot return is
        // preserved under the new key.
        defaults.copyValue("actions.v1", "actions.v1.unreadable");
        // Copying from a missing key creates nothing, not even an empty entry.
        defaults.copyValue("missing", "missing.copy");
        QVERIFY(!defaults.contains("missing.copy"));
        defaults.flush();
        QVERIFY(storedFile(path)["actions.v1.unreadable"]["value"] == "not*base64!");
        QVERIFY(storedFile(path)["actions.v1.unreadable"]["type"] == "data");
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "test_user_defaults.moc"
