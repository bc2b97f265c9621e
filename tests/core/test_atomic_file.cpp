/*
 * Checks that an atomic file write leaves either the whole new contents or the untouched old file,
 * with owner-only access and no leftover temporary. Each test works in its own temporary folder
 * and compares contents, mode bits, folder listing or the returned error. Two tests change
 * process-wide state, the umask and the file-size limit, and put it back before their first check
 * that could return early.
 */
#include "core/AtomicFile.h"
#include "core/ProductFolders.h"
#include "support/FileInspection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using scrivlet::FileWriteError;
using scrivlet::writeFileAtomically;

using scrivlet::test::contentsOf;
using scrivlet::test::modeOf;

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void replacesContentsWithTheRequestedMode()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("data.json");
        QCOMPARE(writeFileAtomically(path, "first"), std::nullopt);
        QCOMPARE(writeFileAtomically(path, "second"), std::nullopt);
        QCOMPARE(contentsOf(path), QByteArray("second"));
        QCOMPARE(modeOf(path), mode_t(0600));
        // Hidden entries are listed too, so a leftover temporary with a dot name would also fail
        // this comparison.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"data.json"});
    }

    // Another process watching the folder must never see our file, or its temporary, with
    // wider access than asked for, even with a umask that allows everything.
    void newFilesNeverHaveWiderAccess()
    {
        QTemporaryDir folder;
        const QByteArray folderName = QFile::encodeName(folder.path());
        std::atomic<bool> running {true};
        std::atomic<int> seen {0};
        std::atomic<int> widerSeen {0};
        std::thread watcher([&] {
            while (running) {
                DIR* directory = ::opendir(folderName.constData());
                while (dirent* entry = ::readdir(directory)) {
                    if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || entry->d_name[1] == '.'))
                        continue;
                    struct stat status
                    {
                    };
                    // An entry can be renamed or removed between readdir and this call, so a
                    // failed lookup is passed over, not counted.
                    if (::fstatat(::dirfd(directory), entry->d_name, &status, 0) == 0) {
                        ++seen;
                        if ((status.st_mode & 0777) != 0600)
                            ++widerSeen;
                    }
                }
                ::closedir(directory);
            }
        });
        const mode_t previous = ::umask(0);
        // Three names in rotation: rounds 0 to 2 create file-0 to file-2, and the other 297
        // replace them, so both cases are watched.
        for (int round = 0; round < 300; ++round)
            writeFileAtomically(folder.filePath(QStringLiteral("file-%1").arg(round % 3)), QByteArray(4096, 'x'));
        ::umask(previous);
        // The thread must be joined before the checks: a failing QVERIFY returns at once, and
        // destroying a joinable std::thread ends the process.
        running = false;
        watcher.join();
        // Without this, a watcher that saw no file at all would pass the test.
        QVERIFY(seen > 0);
        QCOMPARE(widerSeen.load(), 0);
    }

    void failedWriteKeepsTheOldFileAndSaysWhy()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("data.json");
        QCOMPARE(writeFileAtomically(path, "old contents"), std::nullopt);

        // A file-size limit makes the write itself fail after the temporary file exists.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit previous {};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        // Only the soft limit drops; the hard limit stays, so the process may raise the soft one
        // again afterwards.
        small.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        // 65536 bytes against a limit of 1024. With SIGXFSZ ignored, the write returns an error
        // where the signal would otherwise end the process.
        const auto error = writeFileAtomically(path, QByteArray(64 * 1024, 'n'));
        ::setrlimit(RLIMIT_FSIZE, &previous);

        QVERIFY(error.has_value());
        QCOMPARE(error->kind, FileWriteError::Kind::CannotWrite);
        QVERIFY(error->message.contains(path));
        QCOMPARE(contentsOf(path), QByteArray("old contents"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"data.json"});
    }

    void missingFolderIsReported()
    {
        QTemporaryDir folder;
        // The parent folder doesn't exist, so the failure comes at creation, before any byte is
        // written.
        const auto error = writeFileAtomically(folder.filePath("missing/data.json"), "x");
        QVERIFY(error.has_value());
        QCOMPARE(error->kind, FileWriteError::Kind::CannotCreate);
    }

    void productFoldersArePrivate()
    {
        QTemporaryDir home;
        // Both variables must be set before the folders are asked for. Two levels are missing
        // here, so the parent has to be created as well.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("nested/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        const QString config = scrivlet::ProductFolders::configFolder();
        const QString data = scrivlet::ProductFolders::dataFolder();
        QCOMPARE(config, home.filePath("nested/config/Scrivlet"));
        QCOMPARE(data, home.filePath("data/Scrivlet"));
        QCOMPARE(modeOf(config), mode_t(0700));
        QCOMPARE(modeOf(data), mode_t(0700));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
