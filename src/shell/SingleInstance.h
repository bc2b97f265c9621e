#pragma once

#include "core/Expected.h"
#include "shell/InstanceRequest.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QLocalSocket;

namespace scrivlet {

// Why a start could not become the one running copy or reach it. The message is for the user.
struct SingleInstanceError
{
    enum class Kind {
        // No copy listens on the socket.
        NotRunning,
        // A copy listens but did not answer in time.
        NoAnswer,
        // The socket or its lock could not be made, or it is not this user's alone.
        CannotListen,
        // The request is longer than a running copy reads (links past 64 KiB in all).
        RequestTooLong,
    };
    Kind kind;
    QString message;

    bool operator==(const SingleInstanceError&) const = default;
};

// Keeps the program to one running copy per user. The first start listens on a local socket in
// the user's private runtime folder; a later start hands its request (links to open, or "come
// forward") to that copy, waits for the answer and ends. A lock file around the check and the
// listen makes two starts at the same moment leave one copy, and lets a socket left behind by a
// crash be removed safely. Requests are single JSON lines of bounded length; a peer that sends too
// much or takes too long is dropped. Main thread only.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role { Primary, HandedOver };

    // "<runtime folder>/<desktop-entry id>.instance". The runtime folder is $XDG_RUNTIME_DIR when it
    // is a folder of this user's alone (0700) and the path fits a socket's address; otherwise
    // "scrivlet-<uid>" under the temporary folder (or /tmp), made 0700. start() refuses a folder
    // that is not this user's alone, and no request is ever handed to another user's process.
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `request` to the copy that runs and answers HandedOver, or, when none runs, starts
    // listening and answers Primary. Blocks for at most about `timeout` (for the lock and for the
    // running copy's answer each).
    Expected<Role, SingleInstanceError> start(
        const InstanceRequest& request, std::chrono::milliseconds timeout = std::chrono::seconds(3));

    bool isListening() const { return m_server.isListening(); }
    const QString& socketPath() const { return m_socketPath; }

    // Sends one request to the copy listening at `socketPath` and waits for its answer: the running
    // copy's process id. Blocks for at most about `timeout`.
    static Expected<qint64, SingleInstanceError> send(
        const QString& socketPath, const InstanceRequest& request, std::chrono::milliseconds timeout);
    // Asks the running copy to quit; its process id (to wait for its end), or none when no copy
    // runs or it did not answer.
    static std::optional<qint64> askRunningCopyToQuit(
        const QString& socketPath = defaultSocketPath(), std::chrono::milliseconds timeout = std::chrono::seconds(3));

signals:
    // A later start's request, after it was acknowledged. Quit requests come here too.
    void requestReceived(const scrivlet::InstanceRequest& request);

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer m_server;
};

} // namespace scrivlet
