#include "app/InstallerLaunch.h"

#include "platform/MountTable.h"
#include "platform/ProcessControl.h"
#include "platform/VolumeEjector.h"
#include "shell/Autostart.h"
#include "shell/Installer.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

namespace scrivlet {

bool runInstallerAtLaunch(OtherCopies& otherCopies)
{
    // The installer outlives this call: its eject runs on in the background.
    static Installer installer(InstallerPlace::current(),
        {MountTable::system(), VolumeEjector::system(), ProcessControl::system(), otherCopies,
            AlertPresenter::standard(),
            [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); },
            // An autostart entry that started the old copy starts the moved one.
            [](const QString& executable) { moveAutostartTo(executable); }});
    if (installer.isRunningFromDiskImage())
        return QCoro::waitFor(installer.offerMoveToApplications());
    installer.ejectInstallerVolumes();
    return false;
}

} // namespace scrivlet
