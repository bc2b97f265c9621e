// How a copy came onto the computer, which decides what the update alert and About tell the user.
#include "platform/fake/FakePackageDatabase.h"
#include "shell/Installer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;

// Needed for the InstallKind column of the data table.
Q_DECLARE_METATYPE(scrivlet::InstallKind)

class InstallKindTest : public QObject
{
    Q_OBJECT

private slots:
    void eachPlaceHasItsKind_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("appImage");
        QTest::addColumn<InstallKind>("kind");

        // The path alone does not decide: the package database of this test lists this file under
        // scrivlet.
        QTest::newRow("the package's program") << "/usr/bin/scrivlet"
                                               << "" << InstallKind::package;
        // The database lists this path too, but for another package, so being owned by some
        // package is not enough.
        QTest::newRow("make install into /usr") << "/usr/local/bin/scrivlet"
                                                << "" << InstallKind::built;
        QTest::newRow("make install into ~/.local") << "ROOT/home/.local/bin/scrivlet"
                                                    << "" << InstallKind::built;
        QTest::newRow("the build tree") << "ROOT/home/scrivlet/build/default/src/scrivlet"
                                        << "" << InstallKind::built;
        // The executable lies in the image's temporary mount, under a usr/bin of its own; the path
        // of the AppImage file takes precedence over it.
        QTest::newRow("AppImage in ~/Applications")
            << "/tmp/.mount_Scriv1/usr/bin/scrivlet"
            << "ROOT/home/Applications/Scrivlet.AppImage" << InstallKind::appImage;
        QTest::newRow("AppImage in Downloads") << "/tmp/.mount_Scriv2/usr/bin/scrivlet"
                                               << "ROOT/home/Downloads/Scrivlet.AppImage" << InstallKind::appImage;
        QTest::newRow("app folder in ~/Applications") << "ROOT/home/Applications/Scrivlet/bin/scrivlet"
                                                      << "" << InstallKind::appFolder;
        // An app folder keeps its kind on a mounted volume, even with a space in the path.
        QTest::newRow("app folder on a disk image") << "ROOT/media/Scrivlet 1.0/Scrivlet/bin/scrivlet"
                                                    << "" << InstallKind::appFolder;
    }
    void eachPlaceHasItsKind()
    {
        QFETCH(QString, executable);
        QFETCH(QString, appImage);
        QFETCH(InstallKind, kind);

        // The program's folders exist, as they do for a copy that runs.
        QTemporaryDir root;
        // Takes the path by value, because QString::replace changes the string it is called on. A
        // path without ROOT comes back as it was.
        const auto placed = [&root](QString path) { return path.replace(QStringLiteral("ROOT"), root.path()); };
        if (executable.startsWith(QStringLiteral("ROOT"))) {
            executable = placed(executable);
            // Only paths below the temporary root are created; the system paths in the other rows
            // are never touched.
            QVERIFY(QDir().mkpath(QFileInfo(executable).path()));
        }
        appImage = placed(appImage);

        FakePackageDatabase packages;
        // Entries have the form package:path, so one path can be tested for who owns it.
        packages.files.insert(QStringLiteral("scrivlet:/usr/bin/scrivlet"));
        packages.files.insert(QStringLiteral("other:/usr/local/bin/scrivlet"));
        InstallerPlace place;
        place.executable = executable;
        // The field stays unset for a copy that is not an AppImage, instead of holding an empty
        // path.
        if (!appImage.isEmpty())
            place.appImage = appImage;
        place.volumeRoots = {placed(QStringLiteral("ROOT/media")), QStringLiteral("/run/media/ada")};
        place.applicationsFolder = placed(QStringLiteral("ROOT/home/Applications"));
        QCOMPARE(installKindOf(place, packages), kind);
    }
};

QTEST_GUILESS_MAIN(InstallKindTest)
#include "test_install_kind.moc"
