/*
 * Runs a llama-server child process for a test. The constructor picks a port, starts the program
 * with its output going to a log file in a temporary folder, and probes /health until it gets a
 * 200 or gives up. Trouble is kept as text rather than thrown, so a caller has to look at
 * failure() before using baseUrl().
 */
#include "LlamaServerProcess.h"

#include "LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

namespace scrivlet::test {

namespace {

constexpr int startTimeoutMilliseconds = 30'000;

} // namespace

LlamaServerProcess::LlamaServerProcess(
    const QString& modelPath, const QString& apiKey, const QStringList& extraArguments, Sizing sizing)
{
    m_port = LoopbackHttpServer::unusedPort();
    // Must be set before start(); merging puts error output into the file logTail() quotes on
    // failure.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_folder.filePath(QStringLiteral("server.log")));
    QStringList arguments {
        "-m", modelPath, "--host", "127.0.0.1", "--port", QString::number(m_port), "-a", modelName, "--seed", "7"};
    if (sizing == Sizing::Small)
        arguments << "-t"
                  << "1"
                  << "-np"
                  << "1"
                  << "-c"
                  << "2048";
    // An empty key: a server that asks for none, as a local one usually is.
    if (!apiKey.isEmpty())
        arguments << "--api-key" << apiKey;
    m_process.start(QStringLiteral(SCRIVLET_LLAMA_SERVER), arguments + extraArguments);
    if (!m_process.waitForStarted()) {
        m_failure = QStringLiteral("llama-server did not start: ") + m_process.errorString();
        return;
    }
    // Checked only after a failed probe, so the wait can overrun by one probe.
    const QDeadlineTimer deadline(startTimeoutMilliseconds);
    while (!answersHealthCheck()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_failure = QStringLiteral("llama-server did not come up:\n") + logTail();
            return;
        }
        QThread::msleep(50);
    }
}

LlamaServerProcess::~LlamaServerProcess()
{
    stop();
}

void LlamaServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Asks first, kills after five seconds; the second wait lets the killed process be reaped.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString LlamaServerProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port);
}

bool LlamaServerProcess::answersHealthCheck() const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!socket.waitForConnected(500))
        return false;
    socket.write("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // "Connection: close" ends this loop when the server hangs up, without sitting out the last
    // second.
    while (socket.waitForReadyRead(1000))
        answer += socket.readAll();
    // Any other status, such as the 503 sent while the model loads, counts as not up yet.
    return answer.startsWith("HTTP/1.1 200");
}

QString LlamaServerProcess::log() const
{
    QFile file(m_folder.filePath(QStringLiteral("server.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString LlamaServerProcess::logTail() const
{
    return log().right(2000);
}

} // namespace scrivlet::test
