#pragma once

// A blocking HTTP/1.1 server for the streaming benchmarks: on its own thread, on 127.0.0.1, it
// answers every request with an event stream of one line repeated, each piece sent with its own
// write, as fast as the socket takes them, like a model server with an instant model.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace scrivlet::bench {

inline bool sendAll(int socket, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

// How the server frames the body: chunked transfer encoding, one chunk per piece (what streaming
// servers send over HTTP/1.1), or a plain body that ends when the connection closes.
enum class Framing { Chunked, UntilClose };

class EventStreamServer
{
public:
    // Sends `pieceLine` `pieces` times, then "[DONE]"; with no count, until the reader goes away.
    EventStreamServer(QByteArray pieceLine, std::optional<int> pieces, Framing framing)
        : m_pieceLine(std::move(pieceLine))
        , m_pieces(pieces)
        , m_framing(framing)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~EventStreamServer()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    EventStreamServer(const EventStreamServer&) = delete;
    EventStreamServer& operator=(const EventStreamServer&) = delete;

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port); }

private:
    void serve()
    {
        while (!m_stopping) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            answer(connection);
            ::close(connection);
        }
    }

    void answer(int connection)
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
            if (received <= 0)
                return;
            request.append(buffer, received);
        }
        const int flag = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag);
        const bool chunked = m_framing == Framing::Chunked;
        const QByteArray head = QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n")
            + (chunked ? "Transfer-Encoding: chunked\r\n" : "") + "Connection: close\r\n\r\n";
        if (!sendAll(connection, head.constData(), size_t(head.size())))
            return;
        const auto framed = [chunked](const QByteArray& bytes) {
            return chunked ? QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n" : bytes;
        };
        const QByteArray piece = framed(m_pieceLine);
        for (int count = 0; !m_pieces || count < *m_pieces; ++count) {
            if (m_stopping || !sendAll(connection, piece.constData(), size_t(piece.size())))
                return;
        }
        const QByteArray end = framed("data: [DONE]\n\n") + (chunked ? "0\r\n\r\n" : "");
        sendAll(connection, end.constData(), size_t(end.size()));
    }

    QByteArray m_pieceLine;
    std::optional<int> m_pieces;
    Framing m_framing;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace scrivlet::bench
