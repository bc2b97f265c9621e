#include "platform/linux/LogindSystemSleep.h"

#include <QDBusConnection>

namespace scrivlet {

LogindSystemSleep::LogindSystemSleep(QObject* parent)
    : SystemSleep(parent)
{
    // A machine without a system bus or without logind simply never tells.
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void LogindSystemSleep::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit resumed();
}

SystemSleep& SystemSleep::system()
{
    static LogindSystemSleep* sleep = new LogindSystemSleep();
    return *sleep;
}

} // namespace scrivlet
