#include "app/InstanceSocketCopies.h"

#include "core/BuildSettings.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <limits>

namespace scrivlet {

InstanceSocketCopies::InstanceSocketCopies(QString socketPath, std::chrono::milliseconds timeout)
    : m_socketPath(std::move(socketPath))
    , m_timeout(timeout)
{ }

QString InstanceSocketCopies::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')
        + QString::fromUtf8(build::desktopEntryId) + QStringLiteral(".instance");
}

std::optional<qint64> InstanceSocketCopies::askToQuit()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    const QDeadlineTimer deadline(m_timeout);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return std::nullopt;
    socket.write("{\"quit\":true}\n");
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return std::nullopt;
    // The answer is one short line; anything longer is no answer of ours.
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 4096) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        answer += socket.read(4096 - answer.size());
    }
    const nlohmann::json json = nlohmann::json::parse(answer.left(answer.indexOf('\n')).toStdString(), nullptr, false);
    if (!json.is_object() || !json.contains("ok") || json["ok"] != true || !json.contains("pid")
        || !json["pid"].is_number_integer())
        return std::nullopt;
    const qint64 pid = json["pid"].get<qint64>();
    if (pid <= 0 || pid > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return pid;
}

} // namespace scrivlet
