#include "core/BuildSettings.h"
#include "shell/Autostart.h"
#include "support/FileInspection.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// What a desktop-entry reader makes of an Exec= value holding one argument: the string escapes
// undone first, then the quoting, then "%%".
QString readExecArgument(const QString& value)
{
    QString unescaped;
    for (qsizetype index = 0; index < value.size(); ++index) {
        if (value[index] == QLatin1Char('\\') && index + 1 < value.size()) {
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
    if (unescaped.size() < 2 || !unescaped.startsWith(QLatin1Char('"')) || !unescaped.endsWith(QLatin1Char('"')))
        return QStringLiteral("<not quoted>");
    QString argument;
    const QString inner = unescaped.mid(1, unescaped.size() - 2);
    for (qsizetype index = 0; index < inner.size(); ++index) {
        QChar character = inner[index];
        if (character == QLatin1Char('\\')) {
            const QChar next = index + 1 < inner.size() ? inner[index + 1] : QChar();
            if (QStringLiteral("\"`$\\").contains(next)) {
                argument += next;
                ++index;
                continue;
            }
            return QStringLiteral("<bad escape>");
        }
        if (character == QLatin1Char('"') || character == QLatin1Char('`') || character == QLatin1Char('$'))
            return QStringLiteral("<unescaped reserved character>");
        if (character == QLatin1Char('%')) {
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
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

} // namespace

class AutostartTest : public QObject
{
    Q_OBJECT

private slots:
    void quotesAndEscapesTheExecutable_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "/usr/bin/scrivlet"
                               << R"("/usr/bin/scrivlet")";
        QTest::newRow("spaces") << "/home/ann/My Apps/scrivlet"
                                << R"("/home/ann/My Apps/scrivlet")";
        QTest::newRow("double quote") << R"(/opt/"new"/scrivlet)"
                                      << R"("/opt/\\"new\\"/scrivlet")";
        QTest::newRow("dollar") << "/opt/$HOME/scrivlet"
                                << R"("/opt/\\$HOME/scrivlet")";
        QTest::newRow("backslash") << R"(/opt/a\b/scrivlet)"
                                   << R"("/opt/a\\\\b/scrivlet")";
        QTest::newRow("percent") << "/opt/100%u/scrivlet"
                                 << R"("/opt/100%%u/scrivlet")";
        QTest::newRow("backtick") << "/opt/`id`/scrivlet"
                                  << R"("/opt/\\`id\\`/scrivlet")";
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
        QCOMPARE(readExecArgument(written), executable);
        QCOMPARE(execLineOf(autostartEntry(executable)), written);
    }

    void writesTheAutostartEntryPrivately()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("config/autostart"));
        const QString executable = QStringLiteral("/opt/Scriv let/$bin/scrivlet");
        QCOMPARE(setLaunchAtLogin(true, folder, executable), std::nullopt);

        const QString path = folder + QStringLiteral("/com.vellumark.Scrivlet.desktop");
        QCOMPARE(autostartFilePath(folder), path);
        QCOMPARE(contentsOf(path),
            QByteArray("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Scrivlet\n"
                       "Comment=Fix your writing in any app\n"
                       "Exec=\"/opt/Scriv let/\\\\$bin/scrivlet\"\n"
                       "Terminal=false\n"
                       "X-GNOME-Autostart-enabled=true\n"));
        QCOMPARE(modeOf(path), mode_t(0600));

        // Again: nothing to do. Another executable: the entry follows it.
        QCOMPARE(setLaunchAtLogin(true, folder, executable), std::nullopt);
        QCOMPARE(setLaunchAtLogin(true, folder, QStringLiteral("/usr/bin/scrivlet")), std::nullopt);
        QCOMPARE(execLineOf(contentsOf(path)), QStringLiteral("\"/usr/bin/scrivlet\""));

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
        const std::optional<AutostartError> writeError = setLaunchAtLogin(true, blocked, QStringLiteral("/bin/x"));
        QVERIFY(writeError);
        QCOMPARE(writeError->kind, AutostartError::Kind::CannotWrite);
        QVERIFY2(writeError->message.startsWith(QStringLiteral("Scrivlet could not be set to open at login.")),
            qPrintable(writeError->message));

        // The entry's place is taken by a folder that is not empty.
        const QString folder = home.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(autostartFilePath(folder) + QStringLiteral("/inside")));
        const std::optional<AutostartError> removeError = setLaunchAtLogin(false, folder, QStringLiteral("/bin/x"));
        QVERIFY(removeError);
        QCOMPARE(removeError->kind, AutostartError::Kind::CannotRemove);
        QVERIFY2(removeError->message.contains(autostartFilePath(folder)), qPrintable(removeError->message));
    }

    void anEntrySwitchedOffByTheDesktopReadsAsOff_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("on");

        QTest::newRow("ours") << autostartEntry(QStringLiteral("/bin/x")) << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nHidden=true\n") << false;
        QTest::newRow("hidden with spaces") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
        QTest::newRow("switched off in GNOME")
            << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        QTest::newRow("hidden in another group")
            << QByteArray("[Desktop Entry]\n[Desktop Action a]\nHidden=true\n") << true;
    }

    void anEntrySwitchedOffByTheDesktopReadsAsOff()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, on);
        QTemporaryDir folder;
        QVERIFY(!launchesAtLogin(folder.path()));
        QFile file(autostartFilePath(folder.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(entry);
        file.close();
        QCOMPARE(launchesAtLogin(folder.path()), on);
    }

    void aMovedCopyTakesOverTheEntryOnlyWhenItIsOn()
    {
        QTemporaryDir folder;
        QCOMPARE(moveAutostartTo(QStringLiteral("/new/bin/scrivlet"), folder.path()), std::nullopt);
        QVERIFY(!QFile::exists(autostartFilePath(folder.path())));
        QCOMPARE(setLaunchAtLogin(true, folder.path(), QStringLiteral("/old/bin/scrivlet")), std::nullopt);
        QCOMPARE(moveAutostartTo(QStringLiteral("/new/bin/scrivlet"), folder.path()), std::nullopt);
        QCOMPARE(readExecArgument(execLineOf(contentsOf(autostartFilePath(folder.path())))),
            QStringLiteral("/new/bin/scrivlet"));
    }

    void anAppImageStartsAtLoginFromItsOwnFile()
    {
        qputenv("APPIMAGE", "/home/ada/Applications/Scrivlet 2.4.AppImage");
        QCOMPARE(launchExecutable(), QStringLiteral("/home/ada/Applications/Scrivlet 2.4.AppImage"));
        qunsetenv("APPIMAGE");
        QCOMPARE(launchExecutable(), QCoreApplication::applicationFilePath());
    }

    void theProgramsOwnEntryStartsThisExecutable()
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart/") + QLatin1String(build::desktopEntryId) + QStringLiteral(".desktop");
        QCOMPARE(setLaunchAtLogin(true), std::nullopt);
        QVERIFY(launchesAtLogin());
        QCOMPARE(readExecArgument(execLineOf(contentsOf(path))), QCoreApplication::applicationFilePath());
        QCOMPARE(setLaunchAtLogin(false), std::nullopt);
        QVERIFY(!launchesAtLogin());
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(AutostartTest)
#include "test_autostart.moc"
