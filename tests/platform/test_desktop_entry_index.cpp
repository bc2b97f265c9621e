/*
 * Checks the index of installed desktop entries over temporary user and system folders: how ids
 * follow from paths, which folder wins, how window classes lead to entries, and whether changes on
 * disk are noticed by a living index. Tests write entry files first and then query an index built
 * over the folders, or parse one file directly with a given locale. The last test goes through the
 * application directory instead, to cover the details and icons built on such entries.
 */
#include "platform/linux/DesktopEntryIndex.h"
#include "platform/linux/LinuxApplicationDirectory.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>

using namespace scrivlet;

namespace {

// Creates missing parent folders, which lets a test write into a subfolder or a folder that did
// not exist before. An existing file is replaced. The QVERIFY leaves only this helper: the test is
// marked as failed but its next lines still run.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Whatever is passed as extra lands in the main group, after Exec, and has to bring its own line
// end.
QByteArray application(const QByteArray& name, const QByteArray& extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

// Dates a folder back, so that any later change in it is seen whatever the clock's resolution.
void ageFolder(const QString& folder)
{
    // utimes takes the access time first and the modification time second; both are set to the
    // same moment in September 2001.
    const timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimes(QFile::encodeName(folder).constData(), past), 0);
}

} // namespace

class TestDesktopEntryIndex : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_user;
    QString m_system;

private slots:
    // The folders carry the test function's name, so entries of one test stay out of another's
    // index although m_root is shared. The rows of a data-driven test do share them, and each row
    // overwrites app.desktop.
    void init()
    {
        m_user = m_root.filePath(QStringLiteral("user-%1/applications").arg(QTest::currentTestFunction()));
        m_system = m_root.filePath(QStringLiteral("system-%1/applications").arg(QTest::currentTestFunction()));
        QDir().mkpath(m_user);
        QDir().mkpath(m_system);
    }

    void idsComeFromPathsAndTheUserFolderWins()
    {
        writeFile(m_system + "/org.gnome.Terminal.desktop", application("Terminal", "StartupWMClass=Gnome-terminal\n"));
        // A subfolder becomes part of the id, with a dash in place of the slash:
        // kde/org.kde.konsole.desktop is kde-org.kde.konsole.
        writeFile(m_system + "/kde/org.kde.konsole.desktop", application("Konsole"));
        writeFile(m_system + "/firefox-esr.desktop", application("Firefox ESR"));
        writeFile(m_user + "/firefox-esr.desktop", application("My Firefox"));
        writeFile(m_system + "/org.keepassxc.KeePassXC.desktop", application("KeePassXC"));
        // Hidden=true in the user's folder does more than skip this file: it also masks the system
        // entry of the same id, so the lookup finds nothing.
        writeFile(m_user + "/org.keepassxc.KeePassXC.desktop", application("KeePassXC", "Hidden=true\n"));
        writeFile(m_system + "/a-link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=x\n");
        // The contents would make a valid entry; only the .txt suffix keeps it out.
        writeFile(m_system + "/notes.txt", application("Not an entry"));

        // Order is precedence: the user's folder comes first, so its firefox-esr replaces the
        // system's.
        DesktopEntryIndex index({m_user, m_system});
        QCOMPARE(index.entry("org.gnome.Terminal")->name, QStringLiteral("Terminal"));
        QCOMPARE(index.entry("kde-org.kde.konsole")->name, QStringLiteral("Konsole"));
        QCOMPARE(index.entry("firefox-esr")->name, QStringLiteral("My Firefox"));
        QCOMPARE(index.entry("firefox-esr")->filePath, m_user + "/firefox-esr.desktop");
        QCOMPARE(index.entry("org.keepassxc.KeePassXC"), std::nullopt); // hidden by the user
        QCOMPARE(index.entry("a-link"), std::nullopt);
        QCOMPARE(index.entry("notes"), std::nullopt);
    }

    void namesAreLocalizedAndUnescaped()
    {
        writeFile(m_system + "/app.desktop",
            "# comment\n[Desktop Entry]\nType=Application\nName=Text\\sEditor\nName[de]=Texteditor\n"
            "Name[de_CH]=Texteditor (CH)\nIcon=accessories-text-editor\n[Desktop Action new]\nName=New\n");
        QCOMPARE(DesktopEntryIndex::readFile(m_system + "/app.desktop", "app", "de_CH")->name,
            QStringLiteral("Texteditor (CH)"));
        // There is no Name[de_AT], so the lookup falls back to the language alone, Name[de].
        QCOMPARE(
            DesktopEntryIndex::readFile(m_system + "/app.desktop", "app", "de_AT")->name, QStringLiteral("Texteditor"));
        const std::optional<DesktopEntry> english
            = DesktopEntryIndex::readFile(m_system + "/app.desktop", "app", "en_GB");
        QCOMPARE(english->name, QStringLiteral("Text Editor"));
        QCOMPARE(english->iconName, QStringLiteral("accessories-text-editor"));
    }

    void windowClassesFindTheirEntries()
    {
        writeFile(m_system + "/org.gnome.Terminal.desktop", application("Terminal", "StartupWMClass=Gnome-terminal\n"));
        writeFile(m_system + "/code.desktop", application("Visual Studio Code", "StartupWMClass=Code\n"));
        writeFile(m_system + "/firefox-esr.desktop", application("Firefox ESR"));
        DesktopEntryIndex index({m_user, m_system});
        // The id org.gnome.Terminal resembles neither part of the window class; the match comes
        // from StartupWMClass=Gnome-terminal.
        QCOMPARE(index.entryForWindowClass("gnome-terminal-server", "Gnome-terminal")->id,
            QStringLiteral("org.gnome.Terminal"));
        QCOMPARE(index.entryForWindowClass("code", "Code")->id, QStringLiteral("code"));
        // This entry has no StartupWMClass, so the class is compared with the id. The next line
        // shows that case does not matter there: Firefox-esr still finds firefox-esr.
        QCOMPARE(index.entryForWindowClass("Navigator", "firefox-esr")->id, QStringLiteral("firefox-esr"));
        QCOMPARE(index.entryForWindowClass("Navigator", "Firefox-esr")->id, QStringLiteral("firefox-esr"));
        QCOMPARE(index.entryForWindowClass("xmessage", "Xmessage"), std::nullopt);
        // A window without a class must not match entries that leave StartupWMClass out, as
        // firefox-esr does.
        QCOMPARE(index.entryForWindowClass("", ""), std::nullopt);
    }

    void terminalEmulatorsAreKnownByTheirCategory_data()
    {
        QTest::addColumn<QByteArray>("categories");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("a terminal") << QByteArray("Categories=System;TerminalEmulator;\n") << true;
        QTest::newRow("the category last, no semicolon") << QByteArray("Categories=GTK;TerminalEmulator\n") << true;
        QTest::newRow("an editor") << QByteArray("Categories=Utility;TextEditor;\n") << false;
        // Categories are compared whole: a search for the text TerminalEmulator would wrongly
        // accept this row.
        QTest::newRow("a longer name") << QByteArray("Categories=TerminalEmulatorLauncher;\n") << false;
        QTest::newRow("none") << QByteArray() << false;
    }

    void terminalEmulatorsAreKnownByTheirCategory()
    {
        QFETCH(QByteArray, categories);
        QFETCH(bool, terminal);
        writeFile(m_system + "/app.desktop", application("App", categories));
        QCOMPARE(DesktopEntryIndex::readFile(m_system + "/app.desktop", "app", "en")->isTerminalEmulator, terminal);
    }

    void anInstallOrRemovalIsSeen()
    {
        // Has to come before the first lookup. The write below then moves the folder's time from
        // 2001 to now, a difference that no clock resolution can hide.
        ageFolder(m_user);
        DesktopEntryIndex index({m_user, m_system});
        QCOMPARE(index.entry("slack"), std::nullopt);
        writeFile(m_user + "/slack.desktop", application("Slack"));
        QCOMPARE(index.entry("slack")->name, QStringLiteral("Slack"));
        QVERIFY(QFile::remove(m_user + "/slack.desktop"));
        QCOMPARE(index.entry("slack"), std::nullopt);
        // A folder that appears later is read too.
        const QString later = m_root.filePath("later/applications");
        // The folder does not exist yet at this point; writeFile creates it only after the first
        // lookup has come back empty.
        DesktopEntryIndex withLater({later});
        QCOMPARE(withLater.entry("discord"), std::nullopt);
        writeFile(later + "/discord.desktop", application("Discord"));
        QCOMPARE(withLater.entry("discord")->name, QStringLiteral("Discord"));
    }

    void installedApplicationsAndTheirIcons()
    {
        const QString iconPath = m_root.filePath("icon.png");
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(iconPath));
        // The icon is given as an absolute path rather than a theme name, so the result does not
        // depend on the icon themes installed.
        writeFile(m_system + "/org.example.Drawn.desktop", application("Drawn", "Icon=" + iconPath.toUtf8() + "\n"));
        LinuxApplicationDirectory directory({m_user, m_system});
        // Compares the whole record: id, name, the entry's own path and the icon as written in the
        // entry.
        QCOMPARE(directory.installedApplication("org.example.Drawn"),
            std::optional(InstalledApplication {
                "org.example.Drawn", "Drawn", m_system + "/org.example.Drawn.desktop", iconPath}));
        QVERIFY(!directory.icon("org.example.Drawn")->isNull());
        QCOMPARE(directory.icon("org.example.Missing"), std::nullopt);
        QCOMPARE(directory.installedApplication("org.example.Missing"), std::nullopt);
    }
};

QTEST_MAIN(TestDesktopEntryIndex)
#include "test_desktop_entry_index.moc"
