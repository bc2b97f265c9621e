#include "platform/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>

namespace scrivlet {
namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

// The bus calls are asynchronous: a fix must never wait on a screen saver. The service's own
// cookie arrives later, so ours maps to it; an `end` before the answer ends it on arrival.
class ScreenSaverInhibitor final : public SleepInhibitor
{
public:
    Cookie begin(const QString& reason) override
    {
        const Cookie cookie = m_nextCookie++;
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Inhibit"));
        call << QStringLiteral("Scrivlet") << reason;
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
        m_pending.insert(cookie, true);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, cookie](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusPendingReply<quint32> reply = *done;
            const bool stillWanted = m_pending.take(cookie);
            if (reply.isError())
                return;
            if (stillWanted)
                m_serviceCookies.insert(cookie, reply.value());
            else
                release(reply.value());
        });
        return cookie;
    }

    void end(Cookie cookie) override
    {
        if (m_pending.contains(cookie)) {
            m_pending[cookie] = false;
            return;
        }
        if (m_serviceCookies.contains(cookie))
            release(m_serviceCookies.take(cookie));
    }

private:
    static void release(quint32 serviceCookie)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("UnInhibit"));
        call << serviceCookie;
        QDBusConnection::sessionBus().asyncCall(call);
    }

    Cookie m_nextCookie = 1;
    QHash<Cookie, bool> m_pending; // asked for, answer not in yet: still wanted?
    QHash<Cookie, quint32> m_serviceCookies;
};

} // namespace

SleepInhibitor& SleepInhibitor::system()
{
    static ScreenSaverInhibitor inhibitor;
    return inhibitor;
}

} // namespace scrivlet
