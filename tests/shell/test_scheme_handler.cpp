// How the program makes "scrivlet:" links reach it: its own entry where no installed copy's entry
// is, named the default handler and listed in the folder's index; an installed copy's entry left
// alone and never hidden by one of ours.
#include "platform/fake/FakeHandlerIndex.h"
#include "shell/SchemeHandlerEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace scrivlet;

namespace {

const QString entryName = QStringLiteral("com.vellumark.Scrivlet.desktop");
const QByteArray installedEntry = "[Desktop Entry]\nType=Application\nName=Scrivlet\nExec=/usr/bin/scrivlet %u\n"
                                  "MimeType=x-scheme-handler/scrivlet;\nX-Scrivlet-Version=1.0.0\nX-Scrivlet-Build=1\n";

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A rewrite puts a new file in place: another inode.
ino_t inode(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

void put(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A home with the user's folders and one system folder, as the desktop reads them.
struct Home
{
    QTemporaryDir folder;
    DesktopEntryPlaces places {
        .userApplications = folder.filePath(QStringLiteral("data/applications")),
        .otherApplications = {folder.filePath(QStringLiteral("usr/share/applications"))},
        .userConfig = folder.filePath(QStringLiteral("config")),
    };
    FakeHandlerIndex index;

    QString ownEntry() const { return places.userApplications + u'/' + entryName; }
    QString systemEntry() const { return places.otherApplications.first() + u'/' + entryName; }
    QString mimeapps() const { return places.userConfig + QStringLiteral("/mimeapps.list"); }
    std::optional<FileWriteError> registerHandler(const QString& executable = QStringLiteral("/opt/scrivlet/scrivlet"))
    {
        return registerSchemeHandler(executable, places, index);
    }
};

} // namespace

class SchemeHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    // xdg-open takes the Exec line's first word as the program and does not undo quotes, so a path
    // that needs none is written bare; any other keeps the quoting the format gives.
    void theExecLineNamesTheProgramSoEveryOpenerRunsIt_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("written");

        QTest::newRow("system") << "/usr/bin/scrivlet"
                                << "/usr/bin/scrivlet";
        QTest::newRow("user install") << "/home/ada/.local/bin/scrivlet"
                                      << "/home/ada/.local/bin/scrivlet";
        QTest::newRow("AppImage") << "/home/ada/Applications/Scrivlet-1.0.0-x86_64.AppImage"
                                  << "/home/ada/Applications/Scrivlet-1.0.0-x86_64.AppImage";
        QTest::newRow("space") << "/opt/My Tools/scrivlet"
                               << "\"/opt/My Tools/scrivlet\"";
        QTest::newRow("dollar and percent") << "/opt/a$b/100%/scrivlet"
                                            << "\"/opt/a\\\\$b/100%%/scrivlet\"";
    }
    void theExecLineNamesTheProgramSoEveryOpenerRunsIt()
    {
        QFETCH(QString, executable);
        QFETCH(QString, written);
        QCOMPARE(execProgram(executable), written);
        QVERIFY(schemeHandlerEntry(executable).contains("\nExec=" + written.toUtf8() + " %u\n"));
    }

    // Without an installed copy the program's own entry is the handler: written with the link type
    // and our windows' class, the default in mimeapps.list, listed in the folder's index.
    void withoutAnInstalledCopyTheProgramRegistersItself()
    {
        Home home;
        put(home.mimeapps(), "[Added Associations]\ntext/plain=gedit.desktop;\n");

        QCOMPARE(home.registerHandler(), std::nullopt);
        const QByteArray entry = contents(home.ownEntry());
        QVERIFY(entry.contains("\nExec=/opt/scrivlet/scrivlet %u\n"));
        QVERIFY(entry.contains("\nMimeType=x-scheme-handler/scrivlet;\n"));
        QVERIFY(entry.contains("\nStartupWMClass=Scrivlet\n"));
        QVERIFY(!entry.contains("X-Scrivlet-Version"));
        QCOMPARE(contents(home.mimeapps()),
            QByteArray("[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
                       "x-scheme-handler/scrivlet=com.vellumark.Scrivlet.desktop;\n"));
        QCOMPARE(home.index.refreshed, QStringList {home.places.userApplications});

        // A later start with everything in place changes nothing.
        const ino_t entryFile = inode(home.ownEntry());
        const ino_t listFile = inode(home.mimeapps());
        QCOMPARE(home.registerHandler(), std::nullopt);
        QCOMPARE(inode(home.ownEntry()), entryFile);
        QCOMPARE(inode(home.mimeapps()), listFile);
        QCOMPARE(home.index.refreshed.size(), 1);

        // An index that lost the entry is refreshed again; a moved program rewrites the entry.
        home.index.listing.clear();
        QCOMPARE(home.registerHandler(), std::nullopt);
        QCOMPARE(home.index.refreshed.size(), 2);
        QCOMPARE(home.registerHandler(QStringLiteral("/home/ada/Applications/Scrivlet.AppImage")), std::nullopt);
        QVERIFY(contents(home.ownEntry()).contains("\nExec=/home/ada/Applications/Scrivlet.AppImage %u\n"));
        QCOMPARE(home.index.refreshed.size(), 3);
    }

    // An installed copy's entry (it carries X-Scrivlet-Version) is the handler wherever it lies:
    // one of ours in the user's folder would hide it, so it goes; nothing of ours is written.
    void anInstalledCopysEntryIsTheHandler_data()
    {
        QTest::addColumn<bool>("inUserFolder");
        QTest::newRow("system folder (the package)") << false;
        QTest::newRow("user folder (make install)") << true;
    }
    void anInstalledCopysEntryIsTheHandler()
    {
        QFETCH(bool, inUserFolder);
        Home home;
        QCOMPARE(home.registerHandler(), std::nullopt);
        QVERIFY(QFile::exists(home.ownEntry()));
        const QByteArray defaults = contents(home.mimeapps());
        home.index.refreshed.clear();

        put(inUserFolder ? home.ownEntry() : home.systemEntry(), installedEntry);
        const ino_t installedFile = inode(home.ownEntry());
        QCOMPARE(home.registerHandler(), std::nullopt);
        if (inUserFolder) {
            QCOMPARE(contents(home.ownEntry()), installedEntry);
            QCOMPARE(inode(home.ownEntry()), installedFile);
            QVERIFY(home.index.refreshed.isEmpty());
        } else {
            QVERIFY(!QFileInfo::exists(home.ownEntry()));
            QCOMPARE(home.index.refreshed, QStringList {home.places.userApplications});
        }
        // The default names our id, which the installed entry has too.
        QCOMPARE(contents(home.mimeapps()), defaults);

        // Nothing comes back on a later start.
        QCOMPARE(home.registerHandler(), std::nullopt);
        QCOMPARE(QFileInfo::exists(home.ownEntry()), inUserFolder);
    }

    void theDefaultHandlerKeepsTheRestOfTheList_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray ours = "x-scheme-handler/scrivlet=com.vellumark.Scrivlet.desktop;";

        QTest::newRow("empty") << QByteArray() << "[Default Applications]\n" + ours + "\n";
        QTest::newRow("group with others") << QByteArray("[Default Applications]\ntext/html=firefox.desktop\n")
                                           << "[Default Applications]\n" + ours + "\ntext/html=firefox.desktop\n";
        QTest::newRow("another handler chosen")
            << QByteArray("[Default Applications]\nx-scheme-handler/scrivlet=old.desktop;\n# kept\n")
            << "[Default Applications]\n" + ours + "\n# kept\n";
        QTest::newRow("same key in another group")
            << QByteArray("[Added Associations]\nx-scheme-handler/scrivlet=old.desktop;\n")
            << "[Added Associations]\nx-scheme-handler/scrivlet=old.desktop;\n\n[Default Applications]\n" + ours + "\n";
        QTest::newRow("already ours, no final line break")
            << QByteArray("[Default Applications]\n" + ours) << "[Default Applications]\n" + ours + "\n";
    }
    void theDefaultHandlerKeepsTheRestOfTheList()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(withDefaultHandler(before, QStringLiteral("x-scheme-handler/scrivlet"), entryName), after);
    }

    // A mimeapps.list that cannot be read is never overwritten.
    void anUnreadableListIsLeftAlone()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.mimeapps()));
        QCOMPARE(home.registerHandler(), std::nullopt);
        QVERIFY(QFileInfo(home.mimeapps()).isDir());
        QVERIFY(QFile::exists(home.ownEntry()));
    }
};

QTEST_GUILESS_MAIN(SchemeHandlerTest)
#include "test_scheme_handler.moc"
