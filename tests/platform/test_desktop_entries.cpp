/*
 * Checks how a single desktop entry file is parsed: which translation of the name is chosen, which
 * group counts, how escapes are decoded and which files yield no entry. Each test writes its text
 * to one shared temporary file, then reads it back with an explicit id and locale, so the result
 * does not depend on the machine's language.
 */
#include "platform/linux/DesktopEntries.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;

class TestDesktopEntries : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    // Each call overwrites the same entry.desktop, so a returned path stands for the latest
    // contents only. Read one entry before writing the next.
    QString write(const QByteArray& contents)
    {
        const QString path = m_folder.filePath(QStringLiteral("entry.desktop"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(contents);
        return path;
    }

private slots:
    void nameInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        // The most specific key wins: de_AT has its own Name[de_AT], de_DE falls back to Name[de],
        // and fr_FR finds neither and takes the plain Name.
        QTest::newRow("full locale") << QStringLiteral("de_AT") << QStringLiteral("Österreichisch");
        QTest::newRow("language only") << QStringLiteral("de_DE") << QStringLiteral("Deutsch");
        QTest::newRow("no translation") << QStringLiteral("fr_FR") << QStringLiteral("Editor");
    }

    void nameInTheUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        const QString path = write("[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Deutsch\n"
                                   "Name[de_AT]=Österreichisch\nStartupWMClass=Gedit\n");
        // The id is the caller's and is not derived from the path: the file is called
        // entry.desktop, yet the entry has to carry org.example.Editor.
        const std::optional<DesktopEntries::Entry> entry
            = DesktopEntries::read(path, QStringLiteral("org.example.Editor"), locale);
        QVERIFY(entry);
        QCOMPARE(entry->id, QStringLiteral("org.example.Editor"));
        QCOMPARE(entry->name, name);
        QCOMPARE(entry->startupWindowClass, QStringLiteral("Gedit"));
    }

    void onlyTheMainGroupCountsAndEscapesAreRead()
    {
        const QString path = write("# comment\n[Desktop Entry]\nType=Application\nName=My\\sEditor\\\\\n"
                                   "[Desktop Action new-window]\nName=New Window\nStartupWMClass=Wrong\n");
        const std::optional<DesktopEntries::Entry> entry
            = DesktopEntries::read(path, QStringLiteral("my"), QStringLiteral("C"));
        QVERIFY(entry);
        QCOMPARE(entry->name, QStringLiteral("My Editor\\"));
        QVERIFY(entry->startupWindowClass.isEmpty());
    }

    void otherEntryTypesAreNoApplications()
    {
        const QString path = write("[Desktop Entry]\nType=Link\nName=Website\nURL=https://example.org\n");
        QCOMPARE(DesktopEntries::read(path, QStringLiteral("site"), QStringLiteral("C")), std::nullopt);
        // A file that cannot be opened gives the same nullopt as an entry of another type.
        QCOMPARE(DesktopEntries::read(
                     m_folder.filePath(QStringLiteral("missing.desktop")), QStringLiteral("x"), QStringLiteral("C")),
            std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntries)
#include "test_desktop_entries.moc"
