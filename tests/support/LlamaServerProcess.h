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

    // How the server is sized: one thread, one slot and a 2048-token context as the tests want it,
    // or llama-server's own defaults (its threads, slots and context), as a user starts it.
    enum class Sizing { Small, ServerDefaults };

    // `extraArguments` go after the usual ones, for example {"-n", "8"}.
    LlamaServerProcess(const QString& modelPath, const QString& apiKey, const QStringList& extraArguments = {},
        Sizing sizing = Sizing::Small);
    ~LlamaServerProcess();
    LlamaServerProcess(const LlamaServerProcess&) = delete;
    LlamaServerProcess& operator=(const LlamaServerProcess&) = delete;

    // Empty when the server answers; else why it does not, with the end of its log.
    const QString& failure() const { return m_failure; }
    quint16 port() const { return m_port; }
    // The server's process id, 0 when it is not running.
    qint64 processId() const { return m_process.processId(); }
    // What the server printed so far.
    QString log() const;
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
