// `make install` as a user meets it: the install into a prefix of its own starts on a desktop with
// nothing of the build tree (the loader finds every library through the program's own run path),
// shows its tray icon, answers a second start, and takes a "scrivlet:" link that xdg-open opens
// through the installed desktop entry; the uninstall removes exactly what the install put. "Open at
// login", turned on in the build's copy before, starts the installed program after the install, and
// is gone after the uninstall rather than left starting nothing.
#include "ProgramOnDesktop.h"
#include "core/BuildSettings.h"
#include "shell/Autostart.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator found(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(found.next().mid(folder.size()));
    files.sort();
    return files;
}

} // namespace

class InstallDesktopTest : public QObject
{
    Q_OBJECT

private:
    QString m_prefix;
    QString m_entry;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<QProcess> m_running;
    ProcessWindows m_windows;

    QString installed(const QString& path) const { return m_prefix + u'/' + path; }
    static QString autostartFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    }
    static QString loginEntry() { return autostartFilePath(autostartFolder()); }

private slots:
    void initTestCase()
    {
        settleProgramSettings();
        m_prefix = QDir::homePath() + QStringLiteral("/prefix");
        m_entry = installed(QStringLiteral("share/applications/%1.desktop").arg(build::desktopEntryId));
        // The desktop's user folder is the prefix's: the install is where the desktop looks first.
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), installed(QStringLiteral("share")));
    }

    void cleanupTestCase() { stopProgram(m_running); }

    void theInstallPutsTheProgramItsLibrariesEntryAndIcon()
    {
        // Files of others in the same prefix, which the uninstall must leave.
        put(installed(QStringLiteral("bin/other")), "#!/bin/sh\n");
        put(installed(QStringLiteral("share/applications/other.desktop")),
            "[Desktop Entry]\nType=Application\nName=Other\nExec=other %u\nMimeType=x-scheme-handler/other;\n");

        // "Open at login" as the build's own copy turned it on.
        QCOMPARE(
            setLaunchAtLogin(true, autostartFolder(), QStringLiteral(SCRIVLET_BINARY_DIR "/scrivlet")), std::nullopt);

        const Run install = run(QStringLiteral("bash"),
            {QStringLiteral(SCRIVLET_SOURCE_DIR "/scripts/install.sh"), QStringLiteral(SCRIVLET_BINARY_DIR), m_prefix});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        // Login starts the installed program now, in the entry the program itself would write.
        QCOMPARE(contents(loginEntry()), autostartEntry(installed(QStringLiteral("bin/scrivlet"))));
        QCOMPARE(QFileInfo(loginEntry()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        QVERIFY(QFileInfo(installed(QStringLiteral("bin/scrivlet"))).isExecutable());
        const QByteArray entry = contents(m_entry);
        QVERIFY2(entry.contains("\nExec=" + installed(QStringLiteral("bin/scrivlet")).toUtf8() + " %u\n"), entry);
        QVERIFY(entry.contains("\nMimeType=x-scheme-handler/scrivlet;\n"));
        QVERIFY(entry.contains(QByteArray("\nIcon=") + build::desktopEntryId + "\n"));
        QVERIFY(entry.contains("\nStartupWMClass=Scrivlet\n"));
        QVERIFY(entry.contains(QByteArray("\nX-Scrivlet-Version=") + build::version + "\n"));
        for (const QString& icon : {QStringLiteral("scalable/apps/%1.svg"), QStringLiteral("48x48/apps/%1.png"),
                 QStringLiteral("256x256/apps/%1.png")})
            QVERIFY2(
                QFileInfo(installed(QStringLiteral("share/icons/hicolor/") + icon.arg(build::desktopEntryId))).size()
                    > 0,
                qPrintable(icon));
        // The desktop's index of link handlers lists the entry.
        QVERIFY(contents(installed(QStringLiteral("share/applications/mimeinfo.cache")))
                    .contains(QByteArray("x-scheme-handler/scrivlet=") + build::desktopEntryId + ".desktop;"));
    }

    // Every library the program needs is found, llama.cpp's in the install itself.
    void theLoaderFindsEveryLibrary()
    {
        const Run ldd = run(QStringLiteral("ldd"), {installed(QStringLiteral("bin/scrivlet"))});
        QCOMPARE(ldd.exitCode, 0);
        QVERIFY2(!ldd.output.contains(QStringLiteral("not found")), qPrintable(ldd.output));
        // "name => path (address)" for each library found.
        QHash<QString, QString> found;
        static const QRegularExpression line(QStringLiteral("^\\s*(\\S+) => (\\S+) \\("));
        for (const QString& text : ldd.output.split(u'\n')) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch())
                found.insert(match.captured(1), QFileInfo(match.captured(2)).canonicalFilePath());
        }
        for (const char* library : {"libllama.so.0", "libggml.so.0", "libggml-base.so.0", "libggml-cpu.so.0"}) {
            const QString where = found.value(QLatin1String(library));
            QVERIFY2(where.startsWith(installed(QStringLiteral("lib/scrivlet/"))),
                qPrintable(QLatin1String(library) + QStringLiteral(" => ") + where));
        }
    }

    void theInstalledProgramStartsAndAnswersASecondStart()
    {
        const QString program = installed(QStringLiteral("bin/scrivlet"));
        m_running = startProgram(program, {}, m_environment);
        const qint64 pid = m_running->processId();
        QTRY_COMPARE_WITH_TIMEOUT(m_windows.trayIcons(pid).size(), 1, programTimeout);
        // The installed copy keeps login as the install left it.
        QCOMPARE(contents(loginEntry()), autostartEntry(program));

        std::unique_ptr<QProcess> second = startProgram(program, {QStringLiteral("scrivlet://history")}, m_environment);
        QVERIFY(second->waitForFinished(programTimeout));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_windows.windowsTitled(pid, QStringLiteral("Recent Fixes")).size(), 1, programTimeout);
        QCOMPARE(m_windows.trayIcons(pid).size(), 1);
        closeWindowTitled(m_windows, pid, QStringLiteral("Recent Fixes"));
    }

    // xdg-open finds the installed entry as the link's handler and starts the installed program,
    // which hands the link to the running copy; the program wrote no entry of its own beside it.
    void xdgOpenBringsALinkThroughTheInstalledEntry()
    {
        QVERIFY(m_running);
        const QByteArray entry = contents(m_entry);
        const Run open = run(QStringLiteral("xdg-open"), {QStringLiteral("scrivlet://settings")}, m_environment);
        QVERIFY2(open.exitCode == 0, qPrintable(open.output));
        const qint64 pid = m_running->processId();
        QTRY_COMPARE_WITH_TIMEOUT(
            m_windows.windowsTitled(pid, QStringLiteral("Scrivlet Settings")).size(), 1, programTimeout);
        QCOMPARE(contents(m_entry), entry);
        QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/mimeapps.list")));
        closeWindowTitled(m_windows, pid, QStringLiteral("Scrivlet Settings"));
    }

    void theUninstallRemovesExactlyWhatTheInstallPut()
    {
        stopProgram(m_running);
        const QStringList manifest
            = QString::fromUtf8(contents(installed(QStringLiteral("share/scrivlet/install_manifest.txt"))))
                  .split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(manifest.contains(m_entry));
        QVERIFY(manifest.contains(installed(QStringLiteral("lib/scrivlet/libllama.so.0"))));

        const Run uninstall
            = run(QStringLiteral("bash"), {QStringLiteral(SCRIVLET_SOURCE_DIR "/scripts/uninstall.sh"), m_prefix});
        QVERIFY2(uninstall.exitCode == 0, qPrintable(uninstall.output));
        // Login would start a program that is gone: the entry goes with it.
        QVERIFY2(!QFileInfo::exists(loginEntry()), qPrintable(uninstall.output));
        for (const QString& path : manifest)
            QVERIFY2(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink(), qPrintable(path));
        QVERIFY(!QFileInfo::exists(installed(QStringLiteral("lib/scrivlet"))));
        // What others put stays, and the handler index no longer names us.
        QCOMPARE(filesBelow(m_prefix),
            (QStringList {"/bin/other", "/share/applications/mimeinfo.cache", "/share/applications/other.desktop"}));
        const QByteArray index = contents(installed(QStringLiteral("share/applications/mimeinfo.cache")));
        QVERIFY2(index.contains("x-scheme-handler/other=other.desktop;") && !index.contains("scrivlet"), index);
    }
};

QTEST_GUILESS_MAIN(InstallDesktopTest)
#include "test_install_desktop.moc"
