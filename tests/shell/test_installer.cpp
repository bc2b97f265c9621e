// The installer on real folders: an app folder on an injected volume root with an injected
// read-only answer (and once on a real read-only tmpfs in a mount namespace of its own), the move
// into ~/Applications with the old copy in the trash, the relaunch after this process ends, other
// copies asked to quit and ended, and the ejecting of leftover disk images.
#include "platform/fake/FakeMountTable.h"
#include "platform/fake/FakeProcessControl.h"
#include "platform/fake/FakeVolumeEjector.h"
#include "platform/linux/LinuxProcessControl.h"
#include "platform/linux/ProcMountTable.h"
#include "shell/Installer.h"
#include "shell/OtherCopies.h"
#include "support/RecordingAlerts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using namespace scrivlet;
using namespace scrivlet::test;
using namespace std::chrono_literals;

namespace {

// The identity of the copy under test. Other identities are built from it by changing one part, to
// show which parts have to match.
const AppIdentity ours {QStringLiteral("com.vellumark.Scrivlet"), QStringLiteral("2.4"), QStringLiteral("7")};

// Creates missing parent folders and replaces an existing file. A failure to open ends the whole
// run through qFatal, as a test on a half-made folder would mislead. Without permissions the file
// keeps the mode it was created with.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

// A missing or unreadable file gives an empty array, so a comparison with the expected contents
// fails without a check for existence.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Mode 0755. Qt may report further bits for the current user, so the tests mask with this value
// before they compare.
const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// An app folder as a disk image holds it: bin/scrivlet, a link beside it, the desktop entry.
void makeAppFolder(const QString& folder, const AppIdentity& identity, const QByteArray& program = "#!/bin/sh\n")
{
    writeFile(folder + "/bin/scrivlet", program, executable);
    // The link target is relative, so a copied folder gets a link to its own program and not back
    // to the place it was copied from.
    QFile::link(QStringLiteral("scrivlet"), folder + "/bin/scrivlet-link");
    // The second group holds a build number of 99 on purpose: the identity belongs to the [Desktop
    // Entry] group, and keys from a later group must not replace it.
    writeFile(folder + "/share/applications/" + identity.id.value_or("other") + ".desktop",
        "[Desktop Entry]\nType=Application\nName=Scrivlet\n" + appIdentityEntryKeys(identity)
            + "\n[Desktop Action x]\nX-Scrivlet-Build=99\n");
}

// Stands in for the search for other running copies: it hands back the pid a test has set, or
// none, and counts how often it was asked.
class ScriptedOtherCopies final : public OtherCopies
{
public:
    std::optional<qint64> askToQuit() override
    {
        ++asked;
        return pid;
    }

    std::optional<qint64> pid;
    int asked = 0;
};

// A temporary folder's name under the test's home, which is made first.
QString inHome(const char* name)
{
    // QTemporaryDir does not create missing parent folders, so the home has to exist before a
    // template below it is used.
    QDir().mkpath(QDir::homePath());
    return QDir::homePath() + "/" + name;
}

// Folders under the test's home (so the home trash is on the same file system), a volume root
// with one mounted volume that holds our app, and recording services.
struct InstallerScene
{
    // Starts in the usual case: our app on a volume under the volume root, read-only both by path
    // and in the mount list. The applications folder is only named, not made, so a test can check
    // that nothing created it.
    InstallerScene()
        : root(inHome("installer-XXXXXX"))
    {
        volumeRoot = root.filePath("media/ada");
        volume = volumeRoot + "/Scrivlet 2.4";
        applications = root.filePath("home/Applications");
        makeAppFolder(volume + "/Scrivlet", ours, "#!/bin/sh\necho new\n");
        mounts.readOnlyPaths = {volume};
        mounts.list = {{volume, "/dev/loop7", "iso9660", true}};
    }

    InstallerPlace place(const QString& executablePath) const
    {
        InstallerPlace place;
        // The caller chooses the running program, and with it whether this copy counts as started
        // from the volume or as installed.
        place.executable = executablePath;
        place.volumeRoots = {volumeRoot, root.filePath("run/media/ada")};
        place.applicationsFolder = applications;
        place.identity = ours;
        // A made-up pid that shows up again in the relaunch script the tests expect.
        place.pid = 4242;
        return place;
    }

    // Builds the installer on the scene's recording services, or on a real ProcessControl where a
    // test needs true processes; that one must outlive the installer's use. Each call replaces the
    // installer made before, so a reference from an earlier call is then no longer valid.
    Installer& installer(InstallerPlace place, ProcessControl* control = nullptr)
    {
        made = std::make_unique<Installer>(std::move(place),
            InstallerServices {
                mounts, ejector, control ? *control : processes, otherCopies, alerts, [this] { ++quits; }});
        // Short waits, so that tests which run into the deadline or retry an eject finish quickly.
        made->setQuitWait(300ms, 20ms);
        made->setEjectRetryPause(5ms);
        return *made;
    }

    Installer& fromVolume() { return installer(place(volume + "/Scrivlet/bin/scrivlet")); }

    QTemporaryDir root;
    QString volumeRoot;
    QString volume;
    QString applications;
    FakeMountTable mounts;
    FakeVolumeEjector ejector;
    FakeProcessControl processes;
    ScriptedOtherCopies otherCopies;
    RecordingAlerts alerts;
    int quits = 0;
    // Declared last and so destroyed first, while the services and the quit counter it was given
    // still exist.
    std::unique_ptr<Installer> made;
};

// Runs the offer without blocking the test. A QCoro task starts at once and goes on after the
// returned Task is dropped, so the test can answer the alert in between. As long as moved is empty
// the offer is still waiting. Both references have to outlive the coroutine, which is why the
// tests wait for moved before they leave.
QCoro::Task<> offerInto(std::optional<bool>& moved, Installer& installer)
{
    moved = co_await installer.offerMoveToApplications();
}

// The same pattern for ending other copies: done turns true only after the wait inside is over.
QCoro::Task<> terminateInto(bool& done, Installer& installer)
{
    co_await installer.terminateOtherInstances();
    done = true;
}

// The home trash of the freedesktop standard: trashed items lie in files, and their notes of
// origin in info under the same name.
QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
}

// Inside a mount namespace of its own: answers whether a real read-only tmpfs counts as an
// installer volume and as a disk image to run from.
int probeRealReadOnlyVolume(const QString& volumeRoot)
{
    const QString volume = volumeRoot + "/volume";
    InstallerPlace place;
    place.executable = volume + "/Scrivlet/bin/scrivlet";
    place.volumeRoots = {volumeRoot};
    place.applicationsFolder = volumeRoot + "/Applications";
    place.identity = ours;
    // The real mount table is read here, while the other services are fakes, since the probe only
    // asks questions and changes nothing.
    ProcMountTable mounts;
    FakeVolumeEjector ejector;
    FakeProcessControl processes;
    ScriptedOtherCopies others;
    RecordingAlerts alerts;
    Installer installer(place, {mounts, ejector, processes, others, alerts, {}});
    std::optional<MountPoint> found;
    // The volume is looked up by its exact path; if it is not listed, found stays empty and the
    // answers that depend on it are printed as 0.
    for (const MountPoint& mount : mounts.mounts()) {
        if (mount.path == volume)
            found = mount;
    }
    // The calling test compares this line as a whole, so its wording and order have to match
    // there. An unknown read-only answer is printed as 0 too, because an empty optional does not
    // equal true.
    std::printf("readOnly=%d listed=%d listedReadOnly=%d installerVolume=%d diskImage=%d\n",
        mounts.isReadOnly(volume) == true, found.has_value(), found && found->readOnly,
        found && installer.isInstallerVolume(*found), installer.isRunningFromDiskImage());
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<bool>)

class TestInstaller : public QObject
{
    Q_OBJECT

private slots:
    void offersOnlyFromADiskImageOrAnAppImage_data()
    {
        QTest::addColumn<QString>("where"); // the running copy's place
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("offers");

        QTest::newRow("read-only volume") << "volume" << true << true;
        // A writable volume looks like an ordinary disk, so an app folder there is taken as a
        // place to stay in.
        QTest::newRow("writable volume") << "volume" << false << false;
        // Read-only alone is not enough: the volume also has to lie under one of the volume roots.
        QTest::newRow("read-only outside the volume roots") << "elsewhere" << true << false;
        // An AppImage is judged by where its file lies, and whether the volume is read-only plays
        // no part.
        QTest::newRow("AppImage outside ~/Applications") << "appimage" << false << true;
        QTest::newRow("AppImage in ~/Applications") << "installed appimage" << false << false;
        QTest::newRow("no app folder") << "loose" << true << false;
    }

    void offersOnlyFromADiskImageOrAnAppImage()
    {
        QFETCH(QString, where);
        QFETCH(bool, readOnly);
        QFETCH(bool, offers);

        InstallerScene scene;
        InstallerPlace place = scene.place(scene.volume + "/Scrivlet/bin/scrivlet");
        const QString elsewhere = scene.root.filePath("opt/Scrivlet");
        makeAppFolder(elsewhere, ours);
        // Each branch changes a single field of the place; the row "volume" matches none of them
        // and keeps the program on the volume.
        if (where == "elsewhere")
            place.executable = elsewhere + "/bin/scrivlet";
        // The program lies directly in the folder instead of in its bin, so the path does not have
        // the shape of an app folder.
        if (where == "loose")
            place.executable = scene.volume + "/Scrivlet/scrivlet";
        if (where == "appimage")
            place.appImage = scene.root.filePath("Downloads/Scrivlet-2.4.AppImage");
        if (where == "installed appimage")
            place.appImage = scene.applications + "/Scrivlet-2.4.AppImage";
        // Both folders get the same answer, so the "elsewhere" row differs from the first one only
        // in its position outside the volume roots.
        scene.mounts.readOnlyPaths = readOnly ? QStringList {scene.volume, elsewhere} : QStringList {};
        scene.mounts.writablePaths = {scene.volume};

        Installer& installer = scene.installer(place);
        QCOMPARE(installer.isRunningFromDiskImage(), offers);
        std::optional<bool> moved;
        offerInto(moved, installer);
        if (offers) {
            QTRY_COMPARE(scene.alerts.shown.size(), 1);
            QCOMPARE(scene.alerts.shown.first(), moveOfferAlert());
            QCOMPARE(scene.alerts.shown.first().buttons, (QStringList {"Move to ~/Applications", "Not Now"}));
            // Index 1 is "Not Now". In the rows without an offer no alert is answered, and moved
            // still has to turn false by itself.
            scene.alerts.answer(1);
        }
        QTRY_VERIFY(moved.has_value());
        QCOMPARE(*moved, false);
        // Declining, or never being asked, must leave no trace: the applications folder is not
        // even created.
        QVERIFY(!QFileInfo::exists(scene.applications));
        QCOMPARE(scene.quits, 0);
        QCOMPARE(scene.otherCopies.asked, 0);
    }

    void notNowKeepsRunningAndEjectsNothing()
    {
        InstallerScene scene;
        Installer& installer = scene.fromVolume();
        std::optional<bool> moved;
        offerInto(moved, installer);
        QTRY_COMPARE(scene.alerts.openCount(), 1);
        // Closing the alert without choosing a button counts as declining.
        scene.alerts.answer(AlertPresenter::closedWithoutAnswer);
        QTRY_COMPARE(moved, std::optional(false));
        // The copy still runs from the volume, so ejecting it would pull the program away from
        // under itself. Waiting for the future makes the empty list below meaningful.
        installer.ejectInstallerVolumes().waitForFinished();
        QVERIFY(scene.ejector.attempts().isEmpty());
        QCOMPARE(scene.quits, 0);
    }

    void movesTheAppAndTrashesTheOldCopyOnlyOnceTheNewOneIsWhole()
    {
        InstallerScene scene;
        const QString installed = scene.applications + "/Scrivlet";
        makeAppFolder(installed, {ours.id, QStringLiteral("2.3"), QStringLiteral("5")}, "#!/bin/sh\necho old\n");
        // A file the new copy does not have. It tells afterwards whether the old folder was
        // replaced as a whole or merely written over.
        writeFile(installed + "/old-marker", "old");
        scene.processes.startSucceeds = true;
        Installer& installer = scene.fromVolume();

        std::optional<bool> moved;
        offerInto(moved, installer);
        QTRY_COMPARE(scene.alerts.openCount(), 1);
        scene.alerts.answer(0);
        QTRY_VERIFY(moved.has_value());
        QCOMPARE(*moved, true);
        // Only the offer itself was shown, so no failure alert followed it.
        QCOMPARE(scene.alerts.shown.size(), 1);
        QCOMPARE(scene.otherCopies.asked, 1);

        // The new copy, whole: contents, modes and links as on the volume; no staging left.
        QCOMPARE(readFile(installed + "/bin/scrivlet"), QByteArray("#!/bin/sh\necho new\n"));
        QCOMPARE(QFile(installed + "/bin/scrivlet").permissions() & executable, executable);
        QVERIFY(QFileInfo(installed + "/bin/scrivlet-link").isSymLink());
        // The copied link resolves inside the new folder. Had it been copied as an absolute link,
        // it would still point to the volume.
        QCOMPARE(QFileInfo(installed + "/bin/scrivlet-link").symLinkTarget(), installed + "/bin/scrivlet");
        QVERIFY(!QFileInfo::exists(installed + "/old-marker"));
        // Hidden entries are listed too, so a staging folder with a leading dot would be noticed.
        QCOMPARE(QDir(scene.applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {"Scrivlet"});

        // The old copy is in the trash, with its note of where it came from.
        const QString trashed = trashFolder() + "/files/Scrivlet";
        // The marker proves that this is the old copy and that it was moved with its contents.
        QCOMPARE(readFile(trashed + "/old-marker"), QByteArray("old"));
        const QByteArray info = readFile(trashFolder() + "/info/Scrivlet.trashinfo");
        QVERIFY2(info.contains("Path="), info.constData());

        // The new copy starts once this process is gone, and this one quits.
        QCOMPARE(scene.processes.started.size(), 1);
        QCOMPARE(scene.processes.started.first().program, QStringLiteral("/bin/sh"));
        // With sh -c the first argument after the script becomes $0. The path thus reaches the
        // shell as data and needs no quoting inside the script.
        QCOMPARE(scene.processes.started.first().arguments,
            (QStringList {"-c", relaunchScript(4242), installed + "/bin/scrivlet"}));
        QCOMPARE(scene.quits, 1);
        // The tests share one home. The next test checks that no Scrivlet.trashinfo exists, so
        // this one has to be cleared away.
        QDir(trashFolder()).removeRecursively();
    }

    void aFailedCopyKeepsTheOldOne()
    {
        InstallerScene scene;
        const QString installed = scene.applications + "/Scrivlet";
        makeAppFolder(installed, ours, "#!/bin/sh\necho old\n");
        // A pipe cannot be copied: the copy stops half-way.
        QVERIFY(mkfifo(QFile::encodeName(scene.volume + "/Scrivlet/share/pipe").constData(), 0600) == 0);
        // The installed copy has to survive untouched, so the old one may only be moved to the
        // trash once the new one has been copied completely.
        Installer& installer = scene.fromVolume();

        std::optional<bool> moved;
        offerInto(moved, installer);
        QTRY_COMPARE(scene.alerts.openCount(), 1);
        scene.alerts.answer(0);
        QTRY_COMPARE(scene.alerts.shown.size(), 2);
        const ShellAlert failure = scene.alerts.shown.last();
        QCOMPARE(failure.title, QStringLiteral("Couldn’t move Scrivlet"));
        // The advice comes first and the reason follows after a blank line in quotation marks,
        // which is why the expected start ends with an opening quote. The reason names the file
        // that could not be copied.
        QVERIFY2(failure.text.startsWith("Drag Scrivlet into ~/Applications in the disk image window instead.\n\n“"),
            qPrintable(failure.text));
        QVERIFY(failure.text.contains("pipe"));
        // The offer does not finish before the failure alert is answered, so the caller cannot go
        // on while the message is still open.
        QVERIFY(!moved.has_value());
        scene.alerts.answer(0);
        QTRY_COMPARE(moved, std::optional(false));

        QCOMPARE(readFile(installed + "/bin/scrivlet"), QByteArray("#!/bin/sh\necho old\n"));
        QCOMPARE(QDir(scene.applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {"Scrivlet"});
        // The old copy never went to the trash, not even for a moment that left a note behind.
        QVERIFY(!QFileInfo::exists(trashFolder() + "/info/Scrivlet.trashinfo"));
        QVERIFY(scene.processes.started.isEmpty());
        QCOMPARE(scene.quits, 0);
    }

    void aShellThatWillNotStartKeepsThisCopyRunning()
    {
        InstallerScene scene;
        // The copy itself works here; only the start of the relaunch shell fails.
        scene.processes.startSucceeds = false;
        Installer& installer = scene.fromVolume();
        std::optional<bool> moved;
        offerInto(moved, installer);
        QTRY_COMPARE(scene.alerts.openCount(), 1);
        scene.alerts.answer(0);
        QTRY_COMPARE(scene.alerts.shown.size(), 2);
        QCOMPARE(scene.alerts.shown.last().title, QStringLiteral("Couldn’t move Scrivlet"));
        scene.alerts.answer(0);
        QTRY_COMPARE(moved, std::optional(false));
        // If this copy quit although nothing waits to start the new one, the user would be left
        // without a running app.
        QCOMPARE(scene.quits, 0);
    }

    void anAppImageIsCopiedAsOneFile()
    {
        InstallerScene scene;
        // This path exists only while the image is mounted, so the file named by appImage is the
        // thing to copy.
        InstallerPlace place = scene.place(QStringLiteral("/tmp/.mount_Scriv/usr/bin/scrivlet"));
        place.appImage = scene.root.filePath("Downloads/Scrivlet-2.4.AppImage");
        writeFile(*place.appImage, "ELF…", executable);
        Installer& installer = scene.installer(place);
        std::optional<bool> moved;
        offerInto(moved, installer);
        QTRY_COMPARE(scene.alerts.openCount(), 1);
        scene.alerts.answer(0);
        QTRY_COMPARE(moved, std::optional(true));
        const QString copy = scene.applications + "/Scrivlet-2.4.AppImage";
        QCOMPARE(readFile(copy), QByteArray("ELF…"));
        QCOMPARE(QFile(copy).permissions() & executable, executable);
        // The AppImage file itself is started, not a program inside a folder as with an app
        // folder. It also keeps its own file name, version included.
        QCOMPARE(scene.processes.started.first().arguments.last(), copy);
    }

    void theNewCopyStartsOnlyAfterThisProcessEnds()
    {
        InstallerScene scene;
        // A path a shell would misread in every way it could.
        const QString folder = scene.root.filePath("it's \"quoted\" $(touch pwned) `touch pwned2`; x");
        // The folder name contains both kinds of quotes, two forms of command substitution and a
        // semicolon. Any place where the path is read as shell text would either break or leave a
        // "pwned" file.
        const QString program = folder + "/bin/scrivlet";
        const QString ran = scene.root.filePath("ran");

        QProcess parent; // stands in for this process
        // Thirty seconds is far longer than the test needs, so this process ends when the test
        // kills it and not by itself.
        parent.start("/bin/sleep", {"30"});
        QVERIFY(parent.waitForStarted());
        // The new copy writes down whether this process was still there when it started.
        const QByteArray pid = QByteArray::number(parent.processId());
        // kill -0 sends no signal and only reports whether the pid still exists, so the script
        // writes "early" if it was started too soon. $0 records the path just as it arrived.
        writeFile(program,
            "#!/bin/sh\nif kill -0 " + pid
                + " 2>/dev/null; then state=early; else state=after; fi\n"
                  "echo \"$state $0\" > '"
                + ran.toUtf8() + "'\n",
            executable);
        InstallerPlace place = scene.place(program);
        place.pid = parent.processId();
        LinuxProcessControl processes;
        Installer& installer = scene.installer(place, &processes);
        QVERIFY(installer.relaunch(program));
        QCOMPARE(scene.quits, 1);

        parent.kill();
        // Waiting also collects the ended child. Until then its pid remains as a zombie, which
        // kill -0 still finds, and the relaunch would go on waiting.
        QVERIFY(parent.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ran), 10000);
        QCOMPARE(readFile(ran).trimmed(), "after " + program.toUtf8());
        // The substitutions would create their files in the working folder of whichever shell ran
        // them, so the scene's root and the current folder are both looked at.
        QVERIFY(!QFileInfo::exists(scene.root.filePath("pwned")));
        QVERIFY(!QFileInfo::exists(scene.root.filePath("pwned2")));
        QVERIFY(!QFileInfo::exists(QDir::current().filePath("pwned")));
    }

    void aCopyThatIgnoresQuitIsEndedAtTheDeadline_data()
    {
        QTest::addColumn<bool>("isScrivlet");
        QTest::newRow("a copy of Scrivlet") << true;
        // Pids are reused, so the one given may belong to a different program by the time the
        // deadline comes. That program must not be killed.
        QTest::newRow("another program under that pid") << false;
    }

    void aCopyThatIgnoresQuitIsEndedAtTheDeadline()
    {
        QFETCH(bool, isScrivlet);

        InstallerScene scene;
        QString program = QStringLiteral("/bin/sleep");
        if (isScrivlet) {
            program = scene.root.filePath("Other/bin/scrivlet");
            QDir().mkpath(QFileInfo(program).absolutePath());
            // A copy of sleep under bin/scrivlet runs as a process whose program path looks like
            // our app, and it ignores any request to quit that does not come as a signal.
            QVERIFY(QFile::copy("/bin/sleep", program));
        }
        QProcess other;
        other.start(program, {"60"});
        QVERIFY(other.waitForStarted());
        scene.otherCopies.pid = other.processId();
        LinuxProcessControl processes;
        // The real process control is needed, as the program behind the pid has to be looked up
        // and ended for real.
        Installer& installer = scene.installer(scene.place(scene.volume + "/Scrivlet/bin/scrivlet"), &processes);

        bool done = false;
        terminateInto(done, installer);
        // Events are served while it waits.
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(scene.otherCopies.asked, 1);
        if (isScrivlet) {
            // waitForFinished returns false for a process that has already ended, and the event
            // loop above may have noticed the end already.
            if (other.state() != QProcess::NotRunning)
                QVERIFY(other.waitForFinished(5000));
            // CrashExit means ended by a signal: the sixty seconds of sleep did not simply run
            // out.
            QCOMPARE(other.exitStatus(), QProcess::CrashExit);
        } else {
            // Our own SIGTERM comes after anything the installer sent: the program ends of it,
            // so it was never killed.
            QCOMPARE(other.state(), QProcess::Running);
            other.terminate();
            QVERIFY(other.waitForFinished(5000));
            QCOMPARE(other.exitStatus(), QProcess::CrashExit);
            // For a process ended by a signal, QProcess on Unix reports the signal number as the
            // exit code. SIGTERM here shows that no SIGKILL came first.
            QCOMPARE(other.exitCode(), SIGTERM);
        }
    }

    void aCopyThatQuitsInTimeIsLeftAlone()
    {
        InstallerScene scene;
        scene.otherCopies.pid = 777;
        scene.processes.running = {777};
        // The pid belongs to a copy of our app, so only its timely end can keep it from being
        // killed.
        scene.processes.executables.insert(777, "/home/ada/Applications/Scrivlet/bin/scrivlet");
        Installer& installer = scene.fromVolume();
        bool done = false;
        terminateInto(done, installer);
        // The copy disappears after the wait has begun, so a later look finds it gone before the
        // deadline.
        scene.processes.running.clear();
        QTRY_VERIFY(done);
        QVERIFY(scene.processes.killed.isEmpty());
    }

    void ejectsOnlyDiskImagesOfThisSameApp()
    {
        InstallerScene scene;
        // Adds a read-only volume under the volume root, both to the path answers and to the mount
        // list, so it differs from the scene's own volume only in the identity or the depth of its
        // app folder.
        const auto volume = [&](const QString& name, const AppIdentity& identity, const QString& inside = {}) {
            const QString path = scene.volumeRoot + "/" + name;
            makeAppFolder(path + "/" + (inside.isEmpty() ? QString() : inside + "/") + "Scrivlet", identity);
            scene.mounts.readOnlyPaths.append(path);
            scene.mounts.list.append({path, "/dev/loop1" + name, "iso9660", true});
            return path;
        };
        // Build 8 against our 7: the same id and version are not enough.
        volume("other build", {ours.id, ours.version, QStringLiteral("8")});
        // A missing build does not match either; it is not treated as a wildcard.
        volume("no build", {ours.id, ours.version, std::nullopt});
        volume("other id", {QStringLiteral("org.example.Other"), ours.version, ours.build});
        // The app lies one level deeper, in Apps/Scrivlet, and only the top level of a volume is
        // searched.
        volume("subfolder only", ours, QStringLiteral("Apps"));
        const QString writable = scene.volumeRoot + "/writable";
        makeAppFolder(writable + "/Scrivlet", ours);
        // The right app under the right root, but the volume is writable and so no disk image.
        scene.mounts.list.append({writable, "/dev/sdb1", "vfat", false});
        const QString outside = scene.root.filePath("mnt/image");
        makeAppFolder(outside + "/Scrivlet", ours);
        scene.mounts.readOnlyPaths.append(outside);
        // The right app on a read-only image, but mounted outside the volume roots.
        scene.mounts.list.append({outside, "/dev/loop9", "iso9660", true});
        // Hidden items at a volume's top level are looked at too.
        const QString hidden = scene.volumeRoot + "/second";
        makeAppFolder(hidden + "/.Scrivlet", ours);
        scene.mounts.readOnlyPaths.append(hidden);
        scene.mounts.list.append({hidden, "/dev/loop2", "squashfs", true});

        // The running copy is the installed one; from the volume nothing would be ejected at all.
        InstallerPlace place = scene.place(scene.applications + "/Scrivlet/bin/scrivlet");
        makeAppFolder(scene.applications + "/Scrivlet", ours);
        // Five failures are enough to make both volumes need their third try.
        scene.ejector.failuresBeforeSuccess = 5;
        Installer& installer = scene.installer(place);
        QVERIFY(!installer.isRunningFromDiskImage());
        installer.ejectInstallerVolumes().waitForFinished();
        // Three tries each for the two disk images of this app, then they stay mounted.
        QCOMPARE(
            scene.ejector.attempts(), (QStringList {scene.volume, scene.volume, scene.volume, hidden, hidden, hidden}));
    }

    void ejectingStopsTryingOnceItWorks()
    {
        InstallerScene scene;
        // The first try fails and the second works, so the third one allowed is not used.
        scene.ejector.failuresBeforeSuccess = 1;
        makeAppFolder(scene.applications + "/Scrivlet", ours);
        Installer& installer = scene.installer(scene.place(scene.applications + "/Scrivlet/bin/scrivlet"));
        installer.ejectInstallerVolumes().waitForFinished();
        QCOMPARE(scene.ejector.attempts(), (QStringList {scene.volume, scene.volume}));
        // A failed try is not reported to the user.
        QVERIFY(scene.alerts.shown.isEmpty());
    }

    void readsTheMountTable()
    {
        // The lines vary what a parser may trip over: the optional fields before the lone "-"
        // number one, two or none, and paths and sources carry octal escapes of three digits.
        // "\0402.4" is therefore a space followed by "2.4", and \134 and \011 are a backslash and
        // a tab. The last two lines lack the separator.
        const QByteArray table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                 "90 22 7:3 / /media/ada/Scrivlet\\0402.4 ro,nosuid shared:50 master:2 - iso9660 "
                                 "/dev/loop3 ro,uid=1000\n"
                                 "91 22 0:50 / /mnt/back\\134slash\\011tab rw - tmpfs tmp\\040fs rw\n"
                                 "broken line\n"
                                 "92 22 0:51 / /x rw no-separator tmpfs\n";
        const QList<MountPoint> mounts = parseMountInfo(table);
        // Five lines give three entries: the malformed ones are skipped and do not spoil the rest.
        QCOMPARE(mounts.size(), 3);
        QCOMPARE(mounts[0], (MountPoint {"/", "/dev/sda1", "ext4", false}));
        QCOMPARE(mounts[1], (MountPoint {"/media/ada/Scrivlet 2.4", "/dev/loop3", "iso9660", true}));
        QCOMPARE(mounts[2], (MountPoint {"/mnt/back\\slash\ttab", "tmp fs", "tmpfs", false}));
        // The real table of this machine: it cannot be empty, and the home holds the test's own
        // files, so it has to be writable.
        QVERIFY(!ProcMountTable().mounts().isEmpty());
        QCOMPARE(ProcMountTable().isReadOnly(QDir::homePath()), std::optional(false));
    }

    void aRealReadOnlyVolume()
    {
        if (QStandardPaths::findExecutable("unshare").isEmpty())
            QSKIP("unshare is not installed");
        QTemporaryDir root(inHome("volumes-XXXXXX"));
        const QString volume = root.filePath("volume");
        QDir().mkpath(volume);
        // Mounted writable to lay the app in, then made read-only, all in a namespace of its own.
        const QString script
            = QStringLiteral("set -e; mount -t tmpfs tmpfs \"$1/volume\"; mkdir -p \"$1/volume/Scrivlet/bin\" "
                             "\"$1/volume/Scrivlet/share/applications\"; printf '#!/bin/sh\\n' > "
                             "\"$1/volume/Scrivlet/bin/scrivlet\"; printf '[Desktop Entry]\\n%s' \"$3\" > "
                             "\"$1/volume/Scrivlet/share/applications/com.vellumark.Scrivlet.desktop\"; "
                             "mount -o remount,ro \"$1/volume\"; exec \"$2\" --probe-read-only \"$1\"");
        QProcess probe;
        // -r maps the user to root in a new user namespace and -m gives it its own mounts, so no
        // real privileges are needed and the mount vanishes with the process. After the script,
        // "sh" becomes $0, then $1 is the root folder, $2 this test program and $3 the identity
        // keys.
        probe.start("unshare",
            {"-rm", "/bin/sh", "-c", script, "sh", root.path(), QCoreApplication::applicationFilePath(),
                QString::fromUtf8(appIdentityEntryKeys(ours))});
        QVERIFY(probe.waitForFinished(30000));
        // Any failure on the way skips the test with the error text, because set -e ends the
        // script at the first command that is refused.
        if (probe.exitCode() != 0)
            QSKIP(qPrintable("this sandbox refuses a mount namespace: " + probe.readAllStandardError()));
        QCOMPARE(probe.readAllStandardOutput().trimmed(),
            QByteArray("readOnly=1 listed=1 listedReadOnly=1 installerVolume=1 diskImage=1"));
    }
};

int main(int argc, char* argv[])
{
    // The application object comes first, for the probe as well as for the tests, since both use
    // Qt services that rely on it.
    QCoreApplication application(argc, argv);
    // The program starts itself again with this argument inside the namespace. That run must
    // answer the probe and leave before QtTest reads the arguments.
    if (argc == 3 && QByteArray(argv[1]) == "--probe-read-only")
        return probeRealReadOnlyVolume(QString::fromLocal8Bit(argv[2]));
    TestInstaller test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_installer.moc"
