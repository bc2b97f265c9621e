#include "shell/SingleInstance.h"

#include "core/BuildSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace scrivlet {

namespace {

// A request is a short line; anything longer is not one of ours.
constexpr qsizetype maximumRequestLength = 64 * 1024;
constexpr qsizetype maximumAnswerLength = 1024;
// How long a connected peer may take to send its line.
constexpr std::chrono::seconds requestDeadline {5};

SingleInstanceError error(SingleInstanceError::Kind kind, QString message)
{
    return SingleInstanceError {kind, std::move(message)};
}

// Reads up to the first newline within the deadline; none when the peer closed, sent too much or
// took too long.
std::optional<QByteArray> readLine(QLocalSocket& socket, QDeadlineTimer deadline, qsizetype limit)
{
    QByteArray received;
    while (true) {
        received += socket.readAll();
        const qsizetype end = received.indexOf('\n');
        if (end >= 0)
            return received.left(end + 1);
        if (received.size() > limit || deadline.hasExpired())
            return std::nullopt;
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return std::nullopt;
    }
}

} // namespace

namespace {

// What fits in a socket address (sun_path, with its terminating zero).
constexpr qsizetype longestSocketPath = sizeof(sockaddr_un::sun_path) - 1;

QString socketFileName()
{
    return QString::fromLatin1(build::desktopEntryId) + QStringLiteral(".instance");
}

bool fitsSocketAddress(const QString& path)
{
    return QFile::encodeName(path).size() <= longestSocketPath;
}

// A real folder (not a link) that belongs to this user and that no one else may enter.
bool isPrivateFolder(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// The runtime folder of our own: "scrivlet-<uid>" under the temporary folder (or /tmp when that path
// is too long for a socket), made 0700 when missing.
QString ownRuntimeFolder()
{
    const QString name = QStringLiteral("scrivlet-%1").arg(::geteuid());
    QString folder = QDir(QDir::tempPath()).filePath(name);
    if (!fitsSocketAddress(QDir(folder).filePath(socketFileName())))
        folder = QStringLiteral("/tmp/") + name;
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

// Whether the process at the other end of a connected local socket runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && credentials.uid == ::geteuid();
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    // The session's runtime folder when it is set, private to us and short enough for a socket's
    // address; otherwise a folder of our own. Never a shared folder: another user listening there
    // first would receive our links.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) {
        const QString path = QDir(runtime).filePath(socketFileName());
        if (fitsSocketAddress(path))
            return path;
    }
    return QDir(ownRuntimeFolder()).filePath(socketFileName());
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance()
{
    // Closing removes the socket file, so the next start finds nothing stale.
    m_server.close();
}

Expected<SingleInstance::Role, SingleInstanceError> SingleInstance::start(
    const InstanceRequest& request, std::chrono::milliseconds timeout)
{
    // The folder that holds the socket must be ours alone (the session's runtime folder, or the one
    // we made): anyone who can write there could listen in our place.
    const QString folder = QFileInfo(m_socketPath).absolutePath();
    if (!isPrivateFolder(folder))
        return error(SingleInstanceError::Kind::CannotListen,
            QStringLiteral("Scrivlet did not start: %1 is not a folder of this user’s alone.").arg(folder));

    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    if (!lock.tryLock(int(timeout.count())))
        return error(SingleInstanceError::Kind::CannotListen,
            QStringLiteral("Another start of Scrivlet holds %1.lock.").arg(m_socketPath));

    const Expected<qint64, SingleInstanceError> sent = send(m_socketPath, request, timeout);
    if (sent)
        return Role::HandedOver;
    if (sent.error().kind != SingleInstanceError::Kind::NotRunning)
        return sent.error();

    // Nobody answers on the socket: a file left by a copy that crashed is removed. The lock keeps
    // another start from doing the same to a socket that is being set up.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath))
        return error(SingleInstanceError::Kind::CannotListen,
            QStringLiteral("Scrivlet could not listen on %1: %2").arg(m_socketPath, m_server.errorString()));
    return Role::Primary;
}

Expected<qint64, SingleInstanceError> SingleInstance::send(
    const QString& socketPath, const InstanceRequest& request, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(timeout.count()))) {
        const bool nobody = socket.error() == QLocalSocket::ServerNotFoundError
            || socket.error() == QLocalSocket::ConnectionRefusedError;
        return error(nobody ? SingleInstanceError::Kind::NotRunning : SingleInstanceError::Kind::NoAnswer,
            QStringLiteral("Scrivlet is not answering on %1.").arg(socketPath));
    }
    if (!peerIsThisUser(socket.socketDescriptor()))
        return error(SingleInstanceError::Kind::CannotListen,
            QStringLiteral("Scrivlet did not start: another user’s program listens on %1.").arg(socketPath));
    // A running copy drops a line past its limit unanswered: say so instead of waiting for it.
    const QByteArray line = request.toJsonLine();
    if (line.size() > maximumRequestLength)
        return error(SingleInstanceError::Kind::RequestTooLong,
            QStringLiteral("Scrivlet can take links of up to 64 KB in all at once; these were not opened."));
    socket.write(line);
    socket.flush();
    const std::optional<QByteArray> answer = readLine(socket, deadline, maximumAnswerLength);
    const std::optional<qint64> pid = answer ? pidFromAcknowledgement(*answer) : std::nullopt;
    if (!pid)
        return error(SingleInstanceError::Kind::NoAnswer,
            QStringLiteral("The running Scrivlet did not answer on %1.").arg(socketPath));
    return *pid;
}

std::optional<qint64> SingleInstance::askRunningCopyToQuit(const QString& socketPath, std::chrono::milliseconds timeout)
{
    const Expected<qint64, SingleInstanceError> pid = send(socketPath, InstanceRequest::quitRequest(), timeout);
    if (!pid)
        return std::nullopt;
    return *pid;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(maximumRequestLength + 1);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(requestDeadline, socket, [socket] { socket->abort(); });
        readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    const qsizetype end = pending.indexOf('\n');
    if (end < 0) {
        if (pending.size() > maximumRequestLength)
            socket->abort();
        else
            socket->setProperty("pending", pending);
        return;
    }
    socket->setProperty("pending", QVariant());
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const std::optional<InstanceRequest> request = InstanceRequest::fromJsonLine(pending.left(end));
    if (!request) {
        socket->abort();
        return;
    }
    socket->write(instanceAcknowledgement(QCoreApplication::applicationPid()));
    socket->flush();
    socket->disconnectFromServer();
    // Acted on from the event loop, so a quit cannot end the program before the answer is out.
    QTimer::singleShot(0, this, [this, request = *request] { emit requestReceived(request); });
}

} // namespace scrivlet
