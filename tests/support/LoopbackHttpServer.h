#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <utility>

class QTcpSocket;

namespace scrivlet::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as the server received it.
struct LoopbackRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent
    HeaderList headers; // in the order sent
    QByteArray body;

    // The first header of that name, compared without regard to case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    QList<QByteArray> headerNames() const;
};

// A piece of a response body, written after a pause.
struct LoopbackPiece
{
    QByteArray bytes;
    std::chrono::milliseconds delay {0};
};

// What the server answers to one request.
struct LoopbackResponse
{
    // How the end of the body is told: by a Content-Length header, by chunked transfer encoding
    // (each piece its own chunk), or by closing the connection.
    enum class Framing { ContentLength, Chunked, UntilClose };
    // What happens after the last piece: the body is completed and the connection closed; the
    // connection is cut without completing the framing; nothing more is sent and the connection
    // stays open; or the pieces are sent again and again without end (an endless body: frame it
    // chunked or until close).
    enum class Ending { Complete, Drop, Hang, Repeat };

    int status = 200;
    QByteArray reason; // "OK", "Not Found", … by default
    HeaderList headers; // sent after the status line, before the framing header
    QList<LoopbackPiece> body;
    Framing framing = Framing::ContentLength;
    Ending ending = Ending::Complete;
    bool answers = true; // false: read the request and never answer

    static LoopbackResponse text(int status, const QByteArray& body, const QByteArray& contentType = "text/plain");
    static LoopbackResponse json(int status, const QByteArray& body);
    // A server-sent-events stream of the given lines, each followed by "\n", one piece each.
    static LoopbackResponse eventStream(const QList<QByteArray>& lines);
    static LoopbackResponse silence();
    // A chat-completions event stream that never ends: ten words a piece, chunked, as a model
    // server that writes without stopping would send.
    static LoopbackResponse endlessChatReply();
    // A chat-completions event stream that gives `text` whole, then stops as a model does.
    static LoopbackResponse chatReply(const QString& text);
};

// A scriptable HTTP/1.1 server on 127.0.0.1 and a free port, for tests and benchmarks. Each
// connection carries one request (every response says "Connection: close"); the handler decides
// the answer from the request, and every request is recorded. It lives on the thread that made it.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    // A port on 127.0.0.1 where nothing listens (for a refused connection).
    static quint16 unusedPort();

    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    void setHandler(Handler handler);
    // Answers every request with `response`.
    void respondWith(LoopbackResponse response);
    // Answers with `response` the requests read and left unanswered so far (`answers` false).
    void answerWaiting(const LoopbackResponse& response);

    const QList<LoopbackRequest>& requests() const { return m_requests; }
    // Connections still open (answering, or hanging on purpose).
    int openConnections() const { return int(m_connections.size()); }
    // Bytes of answers the network took from the server so far, over every connection.
    qint64 bytesSent() const { return m_bytesSent; }

signals:
    void requestReceived();

private:
    struct Connection;

    void accept();
    void readFrom(Connection* connection);
    void serve(Connection* connection, LoopbackResponse response);
    void writeNextPiece(Connection* connection);
    void finish(Connection* connection);
    void drop(Connection* connection);

    QTcpServer m_server;
    Handler m_handler;
    QList<LoopbackRequest> m_requests;
    QList<Connection*> m_connections;
    qint64 m_bytesSent = 0;
};

} // namespace scrivlet::test
