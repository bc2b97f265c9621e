/*
 * Checks the desktop entry that starts the program at login: how the path is quoted, how an entry
 * is read back, which copy it names, and how it is switched on, off or moved. The functions get a
 * temporary folder passed in, except in the last test, which uses the default place. A small
 * reader in this file decodes Exec= lines on its own, so the writer is not judged by the program's
 * own reader alone. Programs and entries that a test needs are created first, because the code
 * under test looks at what exists on disk.
 */
#include "core/BuildSettings.h"
#include "shell/Autostart.h"
#include "shell/InstalledCopy.h"
#include "shell/SchemeHandlerEntry.h"
#include "support/FileInspection.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;

// Lets an optional string be a test column, which Qt passes around as a QVariant. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// What a desktop-entry reader makes of an Exec= value holding one argument: the string escapes
// undone first, then the quoting, then "%%".
QString readExecArgument(const QString& value)
{
    // First of two passes. The order matters because escapes are nested: a dollar sign in a path
    // stands in the file as two backslashes and "$", this pass leaves one backslash and "$", and
    // the second pass leaves "$".
    QString unescaped;
    for (qsizetype index = 0; index < value.size(); ++index) {
        if (value[index] == QLatin1Char('\\') && index + 1 < value.size()) {
            // Takes the escaped character along, so the second of two backslashes is not read as
            // the start of another escape. A character without a special meaning stands for
            // itself, and a lone backslash at the very end is kept by the branch below.
            const QChar next = value[++index];
            unescaped += next == QLatin1Char('n') ? QChar('\n')
                : next == QLatin1Char('t')        ? QChar('\t')
                : next == QLatin1Char('r')        ? QChar('\r')
                : next == QLatin1Char('s')        ? QChar(' ')
                                                  : next;
        } else {
            unescaped += value[index];
        }
    }
    // The length is tested as well because a single quote mark both starts and ends with one, and
    // would leave nothing sensible to cut out.
    if (unescaped.size() < 2 || !unescaped.startsWith(QLatin1Char('"')) || !unescaped.endsWith(QLatin1Char('"')))
        return QStringLiteral("<not quoted>");
    QString argument;
    const QString inner = unescaped.mid(1, unescaped.size() - 2);
    for (qsizetype index = 0; index < inner.size(); ++index) {
        QChar character = inner[index];
        if (character == QLatin1Char('\\')) {
            // A backslash at the end has no next character. The null character used instead is not
            // in the list of escapable ones, so that case is reported as a bad escape.
            const QChar next = index + 1 < inner.size() ? inner[index + 1] : QChar();
            if (QStringLiteral("\"`$\\").contains(next)) {
                argument += next;
                ++index;
                continue;
            }
            // Errors come back as text in angle brackets. No path in the tests looks like that, so
            // the comparison fails and prints what was wrong.
            return QStringLiteral("<bad escape>");
        }
        // Inside quotes these three may appear only behind a backslash, and the branch above has
        // already taken those.
        if (character == QLatin1Char('"') || character == QLatin1Char('`') || character == QLatin1Char('$'))
            return QStringLiteral("<unescaped reserved character>");
        if (character == QLatin1Char('%')) {
            // "%%" stands for one percent sign. A single one would begin a field code such as
            // "%u", which the desktop replaces, so the path would not survive.
            if (index + 1 < inner.size() && inner[index + 1] == QLatin1Char('%')) {
                argument += character;
                ++index;
                continue;
            }
            return QStringLiteral("<field code>");
        }
        argument += character;
    }
    return argument;
}

QString execLineOf(const QByteArray& entry)
{
    // Returns the first line that begins exactly with "Exec=", whatever group it is in, without
    // those five characters. That is enough for entries the program writes; without such a line
    // the result is a null string.
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

// An empty program file that can be started, with its folders.
void putProgram(const QString& path)
{
    // A failed QVERIFY in a helper marks the test as failed but leaves just the helper, so the
    // calling test still runs on.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed when `file` goes out of scope, which writes out the buffer, so a caller
    // can read it right after the call.
    file.write(bytes);
}

} // namespace

class AutostartTest : public QObject
{
    Q_OBJECT

private slots:
    void quotesAndEscapesTheExecutable_data()
    {
        QTest::addColumn<QString>("executable");
        // The value exactly as it stands in the file. The raw strings keep C++ escapes out of it,
        // so each backslash seen is one in the entry.
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "/usr/bin/scrivlet"
                               << R"("/usr/bin/scrivlet")";
        QTest::newRow("spaces") << "/home/ann/My Apps/scrivlet"
                                << R"("/home/ann/My Apps/scrivlet")";
        // Quoting turns the mark into a backslash and the mark, then the string level doubles that
        // backslash, which gives two.
        QTest::newRow("double quote") << R"(/opt/"new"/scrivlet)"
                                      << R"("/opt/\\"new\\"/scrivlet")";
        QTest::newRow("dollar") << "/opt/$HOME/scrivlet"
                                << R"("/opt/\\$HOME/scrivlet")";
        // Both levels double it: one backslash becomes two by quoting and four by the string
        // escape.
        QTest::newRow("backslash") << R"(/opt/a\b/scrivlet)"
                                   << R"("/opt/a\\\\b/scrivlet")";
        // A percent sign is doubled and needs no backslash, since it is special as a field code
        // and not to the quoting.
        QTest::newRow("percent") << "/opt/100%u/scrivlet"
                                 << R"("/opt/100%%u/scrivlet")";
        QTest::newRow("backtick") << "/opt/`id`/scrivlet"
                                  << R"("/opt/\\`id\\`/scrivlet")";
        // Only the string level applies: the break is written as a backslash and "n", once. A real
        // line break would end the Exec= line in the middle of the path.
        QTest::newRow("line break") << "/opt/a\nb/scrivlet"
                                    << R"("/opt/a\nb/scrivlet")";
        QTest::newRow("everything at once") << "/home/ann/it's \"$5\" 100% \\ `x`/scrivlet"
                                            << R"("/home/ann/it's \\"\\$5\\" 100%% \\\\ \\`x\\`/scrivlet")";
    }

    void quotesAndEscapesTheExecutable()
    {
        QFETCH(QString, executable);
        QFETCH(QString, written);
        QCOMPARE(quotedExecArgument(executable), written);
        // Decodes the expected text with the reader above, so a mistake in a row's own escaping is
        // noticed too.
        QCOMPARE(readExecArgument(written), executable);
        QCOMPARE(execLineOf(autostartEntry(executable)), written);
        // Read back as a desktop reads it.
        QCOMPARE(entryProgram(autostartEntry(executable)), std::optional(executable));
    }

    void theProgramOfAnEntryIsReadAsTheDesktopReadsIt_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<std::optional<QString>>("program");
        // Without quotes the program ends at the first space, so the field code does not become
        // part of it.
        QTest::newRow("bare, with the field code of a link") << QByteArray(
            "[Desktop Entry]\nExec=/usr/bin/scrivlet %u\n") << std::optional<QString>("/usr/bin/scrivlet");
        QTest::newRow("quoted, with a space") << QByteArray("[Desktop Entry]\nExec=\"/opt/My Apps/scrivlet\" %u\n")
                                              << std::optional<QString>("/opt/My Apps/scrivlet");
        // Eight backslashes in the C++ literal are four in the entry, two after the string escapes
        // and one after the quoting, as in the expected path.
        QTest::newRow("escaped backslash in quotes")
            << QByteArray("[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b/scrivlet\"\n")
            << std::optional<QString>("/opt/a\\b/scrivlet");
        QTest::newRow("spaces around the key")
            << QByteArray("[Desktop Entry]\nExec = /usr/bin/scrivlet\n") << std::optional<QString>("/usr/bin/scrivlet");
        // The program comes from the main group. The Exec= of an action group belongs to a menu
        // action, so this entry counts as having none.
        QTest::newRow("only the Exec of an action")
            << QByteArray("[Desktop Entry]\nName=S\n[Desktop Action new]\nExec=/usr/bin/other\n")
            << std::optional<QString>();
        QTest::newRow("none") << QByteArray("[Desktop Entry]\nName=S\n") << std::optional<QString>();
    }

    void theProgramOfAnEntryIsReadAsTheDesktopReadsIt()
    {
        QFETCH(QByteArray, entry);
        QFETCH(std::optional<QString>, program);
        QCOMPARE(entryProgram(entry), program);
    }

    // Login follows the copy the user runs, which is the installed one once it exists: a build
    // started now and then does not take it over, and an entry whose program is gone starts the
    // copy that runs now.
    void loginStartsTheInstalledCopyOnceThereIsOne_data()
    {
        QTest::addColumn<bool>("installedCopy");
        QTest::addColumn<QString>("entryStarts"); // build, installed, other, gone; empty: no entry
        QTest::addColumn<QString>("startsAfter"); // the same names; empty: no entry
        // Where no installed copy exists, an entry for a different copy that is still there is
        // left as it is, even though the build copy is the one running.
        QTest::newRow("no installed copy, another copy that is there") << false << "other"
                                                                       << "other";
        QTest::newRow("no installed copy, this copy") << false << "build"
                                                      << "build";
        // The named program does not exist, so the entry would start nothing at login; the running
        // copy takes its place.
        QTest::newRow("no installed copy, a program that is gone") << false << "gone"
                                                                   << "build";
        QTest::newRow("installed, the build copy") << true << "build"
                                                   << "installed";
        QTest::newRow("installed, another copy") << true << "other"
                                                 << "installed";
        QTest::newRow("installed, the installed copy") << true << "installed"
                                                       << "installed";
        QTest::newRow("installed, a program that is gone") << true << "gone"
                                                           << "installed";
        // Without an entry the user has not asked for a start at login, so bringing the entry up
        // to date must not create one.
        QTest::newRow("not opened at login") << true << ""
                                             << "";
    }

    void loginStartsTheInstalledCopyOnceThereIsOne()
    {
        QFETCH(bool, installedCopy);
        QFETCH(QString, entryStarts);
        QFETCH(QString, startsAfter);
        QTemporaryDir home;
        // The prefix of the installed copy needs quoting in its Exec= line.
        const QHash<QString, QString> programs {
            {QStringLiteral("build"), home.filePath(QStringLiteral("build/scrivlet"))},
            {QStringLiteral("installed"), home.filePath(QStringLiteral("my prefix/bin/scrivlet"))},
            {QStringLiteral("other"), home.filePath(QStringLiteral("Applications/Scrivlet.AppImage"))},
            {QStringLiteral("gone"), home.filePath(QStringLiteral("removed/bin/scrivlet"))},
        };
        // "gone" is left out, so its path has a name but no file, which is how the code under test
        // recognises it.
        for (const QString& name : {QStringLiteral("build"), QStringLiteral("installed"), QStringLiteral("other")})
            putProgram(programs[name]);
        DesktopEntryPlaces places;
        places.userApplications = home.filePath(QStringLiteral("data/applications"));
        const QString installedApplications = home.filePath(QStringLiteral("my prefix/share/applications"));
        // The program file of the installed copy exists in each row; this menu entry is what makes
        // it count as installed. Its Exec= goes through execProgram() because of the space in "my
        // prefix".
        if (installedCopy) {
            places.otherApplications = {installedApplications};
            putFile(installedApplications + QStringLiteral("/") + QLatin1String(build::desktopEntryId)
                    + QStringLiteral(".desktop"),
                "[Desktop Entry]\nType=Application\nName=Scrivlet\nExec="
                    + execProgram(programs[QStringLiteral("installed")]).toUtf8() + " %u\nX-Scrivlet-Version=2.4\n");
        }
        const QString folder = home.filePath(QStringLiteral("config/autostart"));
        // Writes the starting entry with the program's own function, so it has the usual form and
        // differs between rows just in the program it names.
        if (!entryStarts.isEmpty())
            QCOMPARE(setLaunchAtLogin(true, folder, programs[entryStarts]), std::nullopt);

        // The build copy plays the running program in each row, whatever the entry starts.
        QCOMPARE(keepAutostartCurrent(folder, places, programs[QStringLiteral("build")]), std::nullopt);
        if (startsAfter.isEmpty())
            QVERIFY(!QFileInfo::exists(autostartFilePath(folder)));
        else
            QCOMPARE(contentsOf(autostartFilePath(folder)), autostartEntry(programs[startsAfter]));
        // Turning it on from this copy names the same program.
        QCOMPARE(loginProgram(places, programs[QStringLiteral("build")]),
            programs[installedCopy ? QStringLiteral("installed") : QStringLiteral("build")]);
    }

    // An entry the desktop switched off stays as the desktop left it.
    void anEntrySwitchedOffIsLeftAlone()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("autostart"));
        // The program named here does not exist, so this entry would be rewritten if it were on.
        // Hidden=true has to win over that, or the user's choice to switch it off would be undone.
        const QByteArray off = "[Desktop Entry]\nExec=/gone/scrivlet\nHidden=true\n";
        putFile(autostartFilePath(folder), off);
        QCOMPARE(keepAutostartCurrent(folder, DesktopEntryPlaces {}, QStringLiteral("/usr/bin/true")), std::nullopt);
        QCOMPARE(contentsOf(autostartFilePath(folder)), off);
    }

    void writesTheAutostartEntryPrivately()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("config/autostart"));
        const QString executable = QStringLiteral("/opt/Scriv let/$bin/scrivlet");
        QCOMPARE(setLaunchAtLogin(true, folder, executable), std::nullopt);

        const QString path = folder + QStringLiteral("/com.vellumark.Scrivlet.desktop");
        QCOMPARE(autostartFilePath(folder), path);
        // Compared as a whole, so a new or reordered line shows up here. The four backslashes of
        // the literal are two in the file: one that escapes "$" and one that escapes the
        // backslash.
        QCOMPARE(contentsOf(path),
            QByteArray("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Scrivlet\n"
                       "Comment=Fix your writing in any app\n"
                       "Exec=\"/opt/Scriv let/\\\\$bin/scrivlet\"\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n"));
        // Readable and writable by the owner alone.
        QCOMPARE(modeOf(path), mode_t(0600));

        // Again: nothing to do. Another executable: the entry follows it.
        QCOMPARE(setLaunchAtLogin(true, folder, executable), std::nullopt);
        QCOMPARE(setLaunchAtLogin(true, folder, QStringLiteral("/usr/bin/scrivlet")), std::nullopt);
        QCOMPARE(execLineOf(contentsOf(path)), QStringLiteral("\"/usr/bin/scrivlet\""));

        // Switching off deletes the entry, not the folder, in which other programs keep theirs.
        // Doing so again with no file left counts as success as well.
        QCOMPARE(setLaunchAtLogin(false, folder, executable), std::nullopt);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(setLaunchAtLogin(false, folder, executable), std::nullopt);
        QVERIFY(QFileInfo(folder).isDir());
    }

    void failuresComeBackWithAMessage()
    {
        QTemporaryDir home;
        // The autostart folder's place is taken by a file.
        const QString blocked = home.filePath(QStringLiteral("autostart"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The path of the entry would lie below a plain file, so neither the folder nor the entry
        // can be created.
        const std::optional<AutostartError> writeError = setLaunchAtLogin(true, blocked, QStringLiteral("/bin/x"));
        QVERIFY(writeError);
        QCOMPARE(writeError->kind, AutostartError::Kind::CannotWrite);
        QVERIFY2(writeError->message.startsWith(QStringLiteral("Scrivlet could not be set to open at login.")),
            qPrintable(writeError->message));

        // The entry's place is taken by a folder that is not empty.
        const QString folder = home.filePath(QStringLiteral("other"));
        // The folder stands exactly where the entry file would be, and "inside" keeps it from
        // being empty, so it can be removed neither as a file nor as an empty folder.
        QVERIFY(QDir().mkpath(autostartFilePath(folder) + QStringLiteral("/inside")));
        const std::optional<AutostartError> removeError = setLaunchAtLogin(false, folder, QStringLiteral("/bin/x"));
        QVERIFY(removeError);
        QCOMPARE(removeError->kind, AutostartError::Kind::CannotRemove);
        // The message has to name the path, so the user can find what is in the way.
        QVERIFY2(removeError->message.contains(autostartFilePath(folder)), qPrintable(removeError->message));
    }

    void anEntrySwitchedOffByTheDesktopReadsAsOff_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("on");

        QTest::newRow("ours") << autostartEntry(QStringLiteral("/bin/x")) << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nHidden=true\n") << false;
        QTest::newRow("hidden with spaces") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
        // GNOME has its own key for this, and false in it switches the entry off just as
        // Hidden=true does.
        QTest::newRow("switched off in GNOME")
            << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        // Only the main group decides. The same key in an action's group says nothing about the
        // start at login.
        QTest::newRow("hidden in another group")
            << QByteArray("[Desktop Entry]\n[Desktop Action a]\nHidden=true\n") << true;
    }

    void anEntrySwitchedOffByTheDesktopReadsAsOff()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, on);
        QTemporaryDir folder;
        // With no entry file the answer is off. Checked before the file is written, so the result
        // at the end comes from the row's text.
        QVERIFY(!launchesAtLogin(folder.path()));
        QFile file(autostartFilePath(folder.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry);
        file.close();
        QCOMPARE(launchesAtLogin(folder.path()), on);
    }

    // The entry is read at every start: a FIFO there neither hangs the read nor the write that
    // replaces it, and a huge file reads as no entry of ours.
    void aFifoOrAHugeFileAtTheEntryDoesNotHang()
    {
        QTemporaryDir folder;
        const QString path = autostartFilePath(folder.path());
        // Starts as true, so the false checked below proves that the call ran and gave its answer.
        bool on = true;
        QVERIFY(returnsDespiteFifoAt(path, [&] { on = launchesAtLogin(folder.path()); }));
        QVERIFY(!on);
        std::optional<AutostartError> failure;
        // The FIFO is still at the path after the first check and has to go before the helper is
        // used there again.
        QVERIFY(QFile::remove(path));
        QVERIFY(returnsDespiteFifoAt(
            path, [&] { failure = setLaunchAtLogin(true, folder.path(), QStringLiteral("/bin/x")); }));
        QCOMPARE(failure, std::nullopt);
        // The missing error alone would prove little, since `failure` starts out empty. The
        // contents show that a regular file has replaced the FIFO.
        QCOMPARE(contentsOf(path), autostartEntry(QStringLiteral("/bin/x")));

        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 2 shifted by 30 is 2147483648 bytes, 2 GiB, one more than a 32-bit int can hold, hence
        // the qint64. Growing the file by resize() writes no data, so on common file systems it
        // takes hardly any space.
        QVERIFY(huge.resize(qint64(2) << 30));
        huge.close();
        QVERIFY(!launchesAtLogin(folder.path()));
    }

    void aMovedCopyTakesOverTheEntryOnlyWhenItIsOn()
    {
        QTemporaryDir folder;
        // No entry exists yet, so moving succeeds and leaves it that way: a moved copy must not
        // switch the start at login on by itself.
        QCOMPARE(moveAutostartTo(QStringLiteral("/new/bin/scrivlet"), folder.path()), std::nullopt);
        QVERIFY(!QFile::exists(autostartFilePath(folder.path())));
        QCOMPARE(setLaunchAtLogin(true, folder.path(), QStringLiteral("/old/bin/scrivlet")), std::nullopt);
        QCOMPARE(moveAutostartTo(QStringLiteral("/new/bin/scrivlet"), folder.path()), std::nullopt);
        QCOMPARE(readExecArgument(execLineOf(contentsOf(autostartFilePath(folder.path())))),
            QStringLiteral("/new/bin/scrivlet"));
    }

    void anAppImageStartsAtLoginFromItsOwnFile()
    {
        // The AppImage runtime sets this variable to the path of the image file. The running
        // executable lies in a temporary mount that is gone after the run, so an entry naming it
        // would start nothing at the next login.
        qputenv("APPIMAGE", "/home/ada/Applications/Scrivlet 2.4.AppImage");
        QCOMPARE(launchExecutable(), QStringLiteral("/home/ada/Applications/Scrivlet 2.4.AppImage"));
        // The environment belongs to the whole process; left set, this would change the path the
        // next test expects.
        qunsetenv("APPIMAGE");
        QCOMPARE(launchExecutable(), QCoreApplication::applicationFilePath());
    }

    void theProgramsOwnEntryStartsThisExecutable()
    {
        // Built here from its parts instead of by autostartFilePath(), so the default folder and
        // the file name are checked too.
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart/") + QLatin1String(build::desktopEntryId) + QStringLiteral(".desktop");
        QCOMPARE(setLaunchAtLogin(true), std::nullopt);
        QVERIFY(launchesAtLogin());
        QCOMPARE(readExecArgument(execLineOf(contentsOf(path))), QCoreApplication::applicationFilePath());
        // Also tidies up: this test writes to the configuration folder of the account it runs
        // under, and no entry for the test program should stay there.
        QCOMPARE(setLaunchAtLogin(false), std::nullopt);
        QVERIFY(!launchesAtLogin());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(AutostartTest)
#include "test_autostart.moc"
