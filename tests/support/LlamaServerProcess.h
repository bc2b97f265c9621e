#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace scrivlet::test {

// A llama-server (SCRIVLET_LLAMA_SERVER) on 127.0.0.1 and a free port, serving one model under a
// fixed name and asking for `apiKey`. It is started by the constructor, which waits until the
// model has loaded, and stopped by its process id when the object goes.
class LlamaServerProcess
{
public:
    static constexpr const char* modelName = "scrivlet-test";

    // `extraArguments` go after the usual ones (one thread, one slot), for example {"-n", "8"}.
    LlamaServerProcess(const QString& modelPath, const QString& apiKey, const QStringList& extraArguments = {});
    ~LlamaServerProcess();
    LlamaServerProcess(const LlamaServerProcess&) = delete;
    LlamaServerProcess& operator=(const LlamaServerProcess&) = delete;

    // Empty when the server answers; else why it does not, with the end of its log.
    const QString& failure() const { return m_failure; }
    quint16 port() const { return m_port; }
    // Stops the server (by its process id) and waits until it has gone.
    void stop();

    // "http://127.0.0.1:<port>/v1"
    QString baseUrl() const;

private:
    bool answersHealthCheck() const;
    QString logTail() const;

    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_failure;
};

} // namespace scrivlet::test
