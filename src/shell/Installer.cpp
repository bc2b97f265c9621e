/*
 * Decides how this copy was installed, moves it into ~/Applications when it runs from a disk
 * image, and ejects images that are no longer needed. The move is a chain of coroutines: the offer
 * awaits the user's answer, other copies are made to quit, the program is copied and put in place,
 * and a waiting shell starts it once this process has ended. The installer may be destroyed at
 * each wait, so the coroutines check a QPointer before they touch members again. Ejecting is
 * separate: volumes are chosen on the calling thread and ejected on a worker.
 */
#include "shell/Installer.h"

#include "core/CancelToken.h"
#include "core/Pause.h"
#include "platform/FileTree.h"
#include "platform/PackageDatabase.h"
#include "platform/ProcessControl.h"
#include "platform/VolumeEjector.h"
#include "shell/OtherCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <coroutine>
#include <memory>

namespace scrivlet {
namespace {

bool isInside(const QString& path, const QString& folder)
{
    const QString root = QDir::cleanPath(folder);
    const QString cleaned = QDir::cleanPath(path);
    // The added slash keeps siblings out: /home/a/Applications2/x is not inside
    // /home/a/Applications. The folder itself does not count as inside either. Only the text of
    // the paths is compared; links are not resolved.
    return cleaned.startsWith(root + QLatin1Char('/'));
}

bool isInsideAny(const QString& path, const QStringList& folders)
{
    return std::any_of(
        folders.begin(), folders.end(), [&path](const QString& folder) { return isInside(path, folder); });
}

// Whether the program file is a copy of Scrivlet: a bin/scrivlet, as in an app folder or a
// mounted AppImage.
bool isScrivletProgram(const QString& executable)
{
    return QFileInfo(executable).fileName() == QLatin1String("scrivlet");
}

// Awaits the answer to an alert; the event loop runs meanwhile.
class AlertAnswer
{
public:
    AlertAnswer(AlertPresenter& alerts, ShellAlert alert)
        : m_alerts(alerts)
        , m_alert(std::move(alert))
    { }

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The callback holds its own share of the answer and stores it before resuming, because
        // await_resume reads it at once.
        m_alerts.present(m_alert, [answer = m_answer, waiting](int value) {
            *answer = value;
            waiting.resume();
        });
    }
    int await_resume() const { return *m_answer; }

private:
    AlertPresenter& m_alerts;
    ShellAlert m_alert;
    std::shared_ptr<int> m_answer = std::make_shared<int>(AlertPresenter::closedWithoutAnswer);
};

} // namespace

InstallerPlace InstallerPlace::current()
{
    InstallerPlace place;
    place.executable = QCoreApplication::applicationFilePath();
    // A variable that is set but empty counts as no AppImage.
    if (qEnvironmentVariableIsSet("APPIMAGE") && !qEnvironmentVariable("APPIMAGE").isEmpty())
        place.appImage = qEnvironmentVariable("APPIMAGE");
    const QString user = qEnvironmentVariable("USER");
    // Without a user name the list stays empty, so no path counts as lying on a mounted volume; a
    // bare /media/ would take in every user's mounts.
    if (!user.isEmpty())
        place.volumeRoots = {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
    place.applicationsFolder = QDir::homePath() + QStringLiteral("/Applications");
    place.identity = AppIdentity::running();
    place.pid = QCoreApplication::applicationPid();
    return place;
}

InstallKind installKindOf(const InstallerPlace& place, const PackageDatabase& packages)
{
    // The AppImage test comes first and settles the kind without looking at the program file; the
    // package database is asked before the folder's shape is judged.
    if (place.appImage)
        return InstallKind::appImage;
    if (packages.holds(QString::fromLatin1(debianPackageName), place.executable))
        return InstallKind::package;
    const std::optional<AppCopy> folder = appFolderOf(place.executable);
    if (!folder)
        return InstallKind::built;
    // An app folder anywhere else, such as a build tree, counts as built.
    const bool placed
        = isInside(folder->path, place.applicationsFolder) || isInsideAny(folder->path, place.volumeRoots);
    return placed ? InstallKind::appFolder : InstallKind::built;
}

InstallKind currentInstallKind()
{
    return installKindOf(InstallerPlace::current(), PackageDatabase::system());
}

QString relaunchScript(qint64 pid)
{
    // kill -0 sends no signal and only succeeds while the process exists, so the loop looks every
    // 0.1 s until it has ended. The quotes around $0 keep a path with spaces whole.
    return QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 0.1; done; exec \"$0\"").arg(pid);
}

ShellAlert moveOfferAlert()
{
    return {QStringLiteral("Move Scrivlet to ~/Applications?"),
        QStringLiteral("It’s running from the disk image. Scrivlet will move itself into ~/Applications, close the "
                       "disk image, and open from there."),
        {QStringLiteral("Move to ~/Applications"), QStringLiteral("Not Now")}};
}

ShellAlert moveFailedAlert(const QString& error)
{
    return {QStringLiteral("Couldn’t move Scrivlet"),
        QStringLiteral("Drag Scrivlet into ~/Applications in the disk image window instead.\n\n") + error,
        {QStringLiteral("OK")}};
}

Installer::Installer(InstallerPlace place, InstallerServices services, QObject* parent)
    : QObject(parent)
    , m_place(std::move(place))
    , m_services(std::move(services))
{ }

void Installer::setQuitWait(std::chrono::milliseconds wait, std::chrono::milliseconds step)
{
    m_quitWait = wait;
    m_quitStep = step;
}

std::optional<AppCopy> Installer::runningCopy() const
{
    if (m_place.appImage)
        return AppCopy {AppCopy::Kind::appImage, QFileInfo(*m_place.appImage).absoluteFilePath()};
    return appFolderOf(m_place.executable);
}

bool Installer::isUnderVolumeRoot(const QString& path) const
{
    return isInsideAny(path, m_place.volumeRoots);
}

bool Installer::isRunningFromDiskImage() const
{
    const std::optional<AppCopy> running = runningCopy();
    if (!running)
        return false;
    // For an AppImage the path is the image file itself, so its place alone decides, without
    // asking the mount table.
    if (running->kind == AppCopy::Kind::appImage)
        return !isInside(running->path, m_place.applicationsFolder);
    return isUnderVolumeRoot(running->path) && m_services.mounts.isReadOnly(running->path) == true;
}

QCoro::Task<bool> Installer::offerMoveToApplications()
{
    if (!isRunningFromDiskImage())
        co_return false;
    // Turns null if the installer is destroyed while an alert or the move is awaited.
    QPointer<Installer> self(this);
    const int answer = co_await AlertAnswer(m_services.alerts, moveOfferAlert());
    // 0 is the first button, the move; any other answer declines.
    if (!self || answer != 0)
        co_return false;

    const Expected<QString, InstallError> moved = co_await moveToApplications();
    if (!self)
        co_return false;
    QString failure;
    // Must come before relaunch, which asks the program to quit.
    if (moved && m_services.moved)
        m_services.moved(*moved);
    if (!moved)
        failure = moved.error().message;
    else if (!relaunch(*moved))
        failure = QStringLiteral("The copy in ~/Applications could not be started.");
    else
        co_return true;
    co_await AlertAnswer(m_services.alerts, moveFailedAlert(failure));
    co_return false;
}

QCoro::Task<Expected<QString, InstallError>> Installer::moveToApplications()
{
    QPointer<Installer> self(this);
    const std::optional<AppCopy> running = runningCopy();
    if (!running)
        co_return InstallError {QStringLiteral("Scrivlet could not tell where it runs from.")};
    const QString folder = m_place.applicationsFolder;
    // Other copies quit first, so that none is still starting up or running from the old copy
    // while it is replaced.
    co_await terminateOtherInstances();
    if (!self)
        co_return InstallError {QStringLiteral("Scrivlet is quitting.")};

    if (!QDir().mkpath(folder))
        co_return InstallError {QStringLiteral("The folder “%1” could not be created.").arg(folder)};
    // The file or folder name is kept, so only a copy of the same name in ~/Applications is
    // replaced.
    const QString name = QFileInfo(running->path).fileName();
    const QString destination = QDir(folder).filePath(name);
    // The new copy is made beside its place under a hidden name; the old copy goes to the trash
    // only once the new one is whole, so a failure leaves the old one where it was.
    const QString staging = QDir(folder).filePath(QStringLiteral(".%1.moving-%2").arg(name).arg(m_place.pid));
    // Clears what an earlier attempt under the same process id may have left.
    removeFileTree(staging);
    if (std::optional<QString> failure = copyFileTree(running->path, staging)) {
        removeFileTree(staging);
        co_return InstallError {*failure};
    }
    // exists() follows links and is false for a dangling one, so a link is tested for separately;
    // it would still occupy the name.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        if (std::optional<QString> failure = moveToTrash(destination)) {
            removeFileTree(staging);
            co_return InstallError {*failure};
        }
    }
    // Both names lie in the same folder, so this is a plain rename, and it needs the destination
    // to be free by now.
    if (!QDir().rename(staging, destination)) {
        removeFileTree(staging);
        co_return InstallError {QStringLiteral("The copy could not be put in place as “%1”.").arg(destination)};
    }
    const AppCopy moved {running->kind, destination};
    co_return moved.executable();
}

QCoro::Task<> Installer::terminateOtherInstances()
{
    QPointer<Installer> self(this);
    // No answer, or our own process id, means there is no other copy to wait for.
    const std::optional<qint64> pid = m_services.otherCopies.askToQuit();
    if (!pid || *pid == m_place.pid)
        co_return;
    ProcessControl& processes = m_services.processes;
    // Only what runs a copy of Scrivlet may be ended: the pid came from a socket.
    const QString executable = processes.executablePath(*pid);
    QElapsedTimer waited;
    waited.start();
    // With the default times this looks about 50 times, 100 ms apart, and stops early once the
    // process has ended.
    while (processes.isRunning(*pid) && waited.elapsed() < m_quitWait.count()) {
        co_await pause(m_quitStep, CancelToken());
        if (!self)
            co_return;
    }
    // The path is read again and compared with the one from before the wait: if the process ended
    // and its id went to another program, the paths differ and that program is left alone.
    if (processes.isRunning(*pid) && isScrivletProgram(executable) && processes.executablePath(*pid) == executable)
        processes.forceQuit(*pid);
}

bool Installer::relaunch(const QString& executable)
{
    // The argument after the script becomes $0. The shell has to be started before quitting, as it
    // waits for this very process to end.
    if (!m_services.processes.startDetached(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), relaunchScript(m_place.pid), executable}))
        return false;
    if (m_services.quit)
        m_services.quit();
    return true;
}

bool Installer::isSameApp(const std::optional<AppIdentity>& other) const
{
    return other && *other == m_place.identity;
}

bool Installer::isInstallerVolume(const MountPoint& mount) const
{
    if (!isUnderVolumeRoot(mount.path))
        return false;
    // Only a definite true counts as read-only.
    if (m_services.mounts.isReadOnly(mount.path) != true)
        return false;
    const QFileInfoList items
        = QDir(mount.path)
              .entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& item : items) {
        // Links are skipped, as they can lead to an app that is not on this volume.
        if (item.isDir() && !item.isSymLink() && isSameApp(readAppIdentity(item.absoluteFilePath())))
            return true;
    }
    return false;
}

QFuture<void> Installer::ejectInstallerVolumes()
{
    // Ejecting now could take away the volume this program runs from.
    if (isRunningFromDiskImage())
        return QtFuture::makeReadyFuture();
    QList<MountPoint> kept;
    for (const MountPoint& mount : m_services.mounts.mounts()) {
        if (isInstallerVolume(mount))
            kept.append(mount);
    }
    if (kept.isEmpty())
        return QtFuture::makeReadyFuture();
    // The worker gets copies and a pointer to the ejector, not this installer, so only the ejector
    // must outlive the task.
    VolumeEjector* ejector = &m_services.ejector;
    const std::chrono::milliseconds retryPause = m_ejectRetryPause;
    return QtConcurrent::run([kept, ejector, retryPause] {
        for (const MountPoint& mount : kept) {
            // Each volume gets up to three tries with a pause after each failure, so one that
            // stays busy costs 3 s of pauses by default before the next is tried.
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (ejector->eject(mount))
                    break;
                QThread::msleep(std::uint64_t(retryPause.count()));
            }
        }
    });
}

} // namespace scrivlet
