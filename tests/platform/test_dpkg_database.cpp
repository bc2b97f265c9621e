// dpkg's lists of installed files tell which package put a file.
#include "platform/linux/DpkgDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;

namespace {

// The file is closed on return, which flushes its bytes before a database reads them. A failed
// open ends this helper, not the test that called it.
void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class DpkgDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void aPackageHoldsTheFilesOnItsList()
    {
        QTemporaryDir info;
        put(info.filePath(QStringLiteral("scrivlet.list")),
            "/.\n/usr\n/usr/bin\n/usr/bin/scrivlet\n/usr/lib/scrivlet\n");
        put(info.filePath(QStringLiteral("libfoo1:amd64.list")), "/usr/lib/x86_64-linux-gnu/libfoo.so.1\n");
        // Its name begins with "scrivlet" too, so the check on /usr/bin/other below fails if lists
        // are picked by prefix.
        put(info.filePath(QStringLiteral("scrivlet-extra.list")), "/usr/bin/other\n");
        // Reads the lists from the temporary folder, so the packages installed on the machine play
        // no part.
        const DpkgDatabase database(info.path());

        QVERIFY(database.holds(QStringLiteral("scrivlet"), QStringLiteral("/usr/bin/scrivlet")));
        // A doubled slash names the same file and still matches.
        QVERIFY(database.holds(QStringLiteral("scrivlet"), QStringLiteral("/usr/bin//scrivlet")));
        // Lines are compared whole: /usr/bin/scriv is only the start of a listed path.
        QVERIFY(!database.holds(QStringLiteral("scrivlet"), QStringLiteral("/usr/bin/scriv")));
        QVERIFY(!database.holds(QStringLiteral("scrivlet"), QStringLiteral("/usr/bin/other")));
        QVERIFY(!database.holds(QStringLiteral("scrivlet"), QStringLiteral("/home/ada/.local/bin/scrivlet")));
        // A package installed for one architecture of several keeps its list under "name:arch".
        QVERIFY(database.holds(QStringLiteral("libfoo1"), QStringLiteral("/usr/lib/x86_64-linux-gnu/libfoo.so.1")));
        // A package without a list holds nothing, even a path that another package lists.
        QVERIFY(!database.holds(QStringLiteral("missing"), QStringLiteral("/usr/bin/scrivlet")));
    }
};

QTEST_GUILESS_MAIN(DpkgDatabaseTest)
#include "test_dpkg_database.moc"
