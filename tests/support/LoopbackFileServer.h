#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace scrivlet::test {

// An HTTP/1.1 file server on 127.0.0.1 that serves one file from disk at every path, for download
// tests and benchmarks. It runs on threads of its own (one per connection), so the client under
// test may block its own thread and large files stream at disk speed. It answers Range requests
// ("bytes=N-") with 206 and sends an ETag, unless told to ignore ranges; it can also cut the next
// response off after some bytes, stall it, flip a byte of the file as it is sent, answer 404, or send slowly.
class LoopbackFileServer
{
public:
    explicit LoopbackFileServer(QString filePath);
    ~LoopbackFileServer();

    LoopbackFileServer(const LoopbackFileServer&) = delete;
    LoopbackFileServer& operator=(const LoopbackFileServer&) = delete;

    // "http://127.0.0.1:<port>/<name>"
    QString url(const QString& name = QStringLiteral("model.gguf")) const;

    // Off: every answer is 200 with the whole file, whatever the request asked for.
    void setRangesSupported(bool supported) { m_rangesSupported = supported; }
    // The next response closes the connection after this many body bytes (once).
    void dropNextResponseAfter(qint64 bytes) { m_dropAfter = bytes; }
    // The next response sends this many body bytes, then nothing more while the connection stays
    // open, until the client closes it (once): a stalled transfer.
    void stallNextResponseAfter(qint64 bytes) { m_stallAfter = bytes; }
    // Every byte sent at the middle of the file is inverted.
    void setWrongBytes(bool wrong) { m_wrongBytes = wrong; }
    // Answer 404 to everything.
    void setMissing(bool missing) { m_missing = missing; }
    // Wait this long before each piece of 64 KiB.
    void setDelayPerPiece(std::chrono::milliseconds delay) { m_delayPerPiece = delay.count(); }
    // Serves the file at `filePath` from the next request on (the same ETag: a server whose file
    // changed under the same name).
    void serveFile(const QString& filePath);

    // The Range header of each request received so far, in order; empty for a request without one.
    QList<QByteArray> rangeHeaders() const;
    int requestCount() const;

private:
    void acceptConnections();
    void serve(int socket);
    bool sendBody(int socket, const QString& filePath, qint64 fileSize, qint64 from, qint64 count);

    QString m_filePath; // under m_lock
    qint64 m_fileSize = 0; // under m_lock
    int m_listener = -1;
    quint16 m_port = 0;

    std::atomic<bool> m_rangesSupported {true};
    std::atomic<qint64> m_dropAfter {-1};
    std::atomic<qint64> m_stallAfter {-1};
    std::atomic<bool> m_wrongBytes {false};
    std::atomic<bool> m_missing {false};
    std::atomic<qint64> m_delayPerPiece {0};
    std::atomic<bool> m_stopping {false};

    mutable std::mutex m_lock;
    QList<QByteArray> m_rangeHeaders;
    std::vector<int> m_openSockets;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

// Writes `size` bytes of a fixed pseudo-random pattern to `path`; returns its lowercase SHA-256, or
// an empty text when the file cannot be written.
QString writePatternFile(const QString& path, qint64 size);

} // namespace scrivlet::test
