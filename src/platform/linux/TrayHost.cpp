#include "platform/TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace scrivlet {

bool isStatusNotifierTray()
{
    // The same test Qt makes when it picks its tray backend.
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

} // namespace scrivlet
