#pragma once

#include "core/Expected.h"
#include "platform/MountTable.h"
#include "shell/AppCopy.h"
#include "shell/ShellAlert.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace scrivlet {

class OtherCopies;
class PackageDatabase;
class ProcessControl;
class VolumeEjector;

// Why a move failed, for the user.
struct InstallError
{
    QString message;

    bool operator==(const InstallError&) const = default;
};

// Where this copy runs and where copies go.
struct InstallerPlace
{
    QString executable; // this program's file
    std::optional<QString> appImage; // $APPIMAGE, when run as an AppImage
    QStringList volumeRoots; // where the desktop mounts disk images and sticks
    QString applicationsFolder; // ~/Applications
    AppIdentity identity; // this program's
    qint64 pid = 0; // this process

    // The running program's: /media/$USER and /run/media/$USER, ~/Applications.
    static InstallerPlace current();
};

// How this copy came onto the computer, which decides how it is updated.
enum class InstallKind {
    package, // the Debian package put the program file
    appImage, // an AppImage ($APPIMAGE)
    appFolder, // an app folder in ~/Applications, or on a disk image
    built, // built from source: run from the build tree, or put below a prefix by `make install`
};

// The Debian package's name.
inline constexpr const char* debianPackageName = "scrivlet";

InstallKind installKindOf(const InstallerPlace& place, const PackageDatabase& packages);
// This program's.
InstallKind currentInstallKind();

// The desktop services the installer uses.
struct InstallerServices
{
    const MountTable& mounts;
    VolumeEjector& ejector;
    ProcessControl& processes;
    OtherCopies& otherCopies;
    AlertPresenter& alerts;
    std::function<void()> quit; // asks the program to quit
    // Told the new copy's program file after a move, before it is started (the autostart entry follows).
    std::function<void(const QString&)> moved = {};
};

// Moves a copy that runs from a disk image (a read-only volume the desktop mounted) or from an
// AppImage outside ~/Applications into ~/Applications and starts it from there; and, in a copy
// that does not run so, ejects disk images still mounted that hold this very version.
class Installer : public QObject
{
    Q_OBJECT

public:
    Installer(InstallerPlace place, InstallerServices services, QObject* parent = nullptr);

    // The copy that runs, as it lies on disk; none when it lies in no form we know.
    std::optional<AppCopy> runningCopy() const;
    // Runs from a read-only volume under the volume roots, or is an AppImage not in ~/Applications.
    bool isRunningFromDiskImage() const;

    // Offers the move; true when this copy has moved and is quitting so the new one can start (the
    // caller must then stop launching).
    QCoro::Task<bool> offerMoveToApplications();
    // Quits other copies, copies the program into ~/Applications (an old copy goes to the trash only
    // once the new one is whole), and returns the new copy's path, or the error for the user.
    QCoro::Task<Expected<QString, InstallError>> moveToApplications();
    // Asks a running copy to quit and waits for it (serving events) at most quitWait, then ends it.
    QCoro::Task<> terminateOtherInstances();
    // Starts `executable` once this process has ended, then asks the program to quit; false (and
    // nothing quits) when the waiting shell could not be started.
    bool relaunch(const QString& executable);

    // Ejects, off the main thread and silently, the read-only volumes whose top level holds this
    // same app; does nothing when this copy runs from a disk image.
    QFuture<void> ejectInstallerVolumes();
    bool isInstallerVolume(const MountPoint& mount) const;
    bool isSameApp(const std::optional<AppIdentity>& other) const;

    // For tests: the waits (5 s in 0.1 s steps for a copy to quit; 1 s after a failed eject).
    void setQuitWait(std::chrono::milliseconds wait, std::chrono::milliseconds step);
    void setEjectRetryPause(std::chrono::milliseconds pause) { m_ejectRetryPause = pause; }

private:
    bool isUnderVolumeRoot(const QString& path) const;

    InstallerPlace m_place;
    InstallerServices m_services;
    std::chrono::milliseconds m_quitWait {5000};
    std::chrono::milliseconds m_quitStep {100};
    std::chrono::milliseconds m_ejectRetryPause {1000};
};

// The shell command that waits for `pid` to end and then runs the program passed to it as $0:
// the path never becomes part of the script.
QString relaunchScript(qint64 pid);

// The installer's alerts.
ShellAlert moveOfferAlert();
ShellAlert moveFailedAlert(const QString& error);

} // namespace scrivlet
