/*
 * Plays a small HTTP/1.1 server on a Qt event loop, with no thread of its own: socket signals and
 * single-shot timers drive each step. Bytes pile up per connection until a whole request is there,
 * which is then recorded and handed to the handler. The handler's response is written as a head
 * and then piece by piece, and its ending decides whether the socket is closed, left open or fed
 * again. Progress is kept in the connection rather than on the stack, since a pause returns to the
 * event loop and resumes later. A request left unanswered stays marked until an answer is given
 * from outside.
 */
#include "LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

namespace scrivlet::test {

namespace {

QByteArray standardReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

QByteArray LoopbackRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        // The scan runs in the order received, so of two headers with the same name the earlier
        // one wins.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QList<QByteArray> LoopbackRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& header : headers)
        names.append(header.first);
    return names;
}

LoopbackResponse LoopbackResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    LoopbackResponse response;
    response.status = status;
    response.headers = {{"Content-Type", contentType}};
    // The body is a single piece without a delay, and the framing stays at its default, so the
    // client gets a Content-Length equal to the size of `body`.
    response.body = {{body}};
    return response;
}

LoopbackResponse LoopbackResponse::json(int status, const QByteArray& body)
{
    return text(status, body, "application/json");
}

LoopbackResponse LoopbackResponse::eventStream(const QList<QByteArray>& lines)
{
    LoopbackResponse response;
    response.headers = {{"Content-Type", "text/event-stream"}};
    response.framing = Framing::Chunked;
    for (const QByteArray& line : lines)
        response.body.append({line + '\n'});
    return response;
}

LoopbackResponse LoopbackResponse::silence()
{
    LoopbackResponse response;
    // The other fields keep their defaults and go unused: readFrom() looks at this flag before
    // anything is written.
    response.answers = false;
    return response;
}

LoopbackResponse LoopbackResponse::endlessChatReply()
{
    // The content is "word " ten times, 50 bytes, and the closing quote and brackets come from the
    // second raw string.
    const QByteArray piece
        = R"(data: {"choices": [{"delta": {"content": ")" + QByteArray("word ").repeated(10) + R"("}}]})";
    LoopbackResponse endless = eventStream({piece});
    endless.framing = Framing::Chunked;
    endless.ending = Ending::Repeat;
    return endless;
}

LoopbackResponse LoopbackResponse::chatReply(const QString& text)
{
    // Building the JSON through QJsonDocument escapes quotes and line breaks in `text`, and the
    // compact form adds none of its own, so the event stays on one "data:" line.
    const QByteArray piece = QJsonDocument(
        QJsonObject {{"choices", QJsonArray {QJsonObject {{"delta", QJsonObject {{"content", text}}}}}}})
                                 .toJson(QJsonDocument::Compact);
    return eventStream(
        {"data: " + piece, R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})", "data: [DONE]"});
}

// One accepted connection; its socket and its timers end with it.
struct LoopbackHttpServer::Connection : QObject
{
    QTcpSocket* socket = nullptr;
    QByteArray incoming;
    bool requestRead = false;
    LoopbackResponse response;
    // Index into response.body of the piece to write next; it outlives each return to the event
    // loop.
    qsizetype nextPiece = 0;
    // True from the start of a piece's pause until that piece is written, so the pause is not
    // taken twice.
    bool pauseDone = false;
    // The request was read and left unanswered.
    bool waiting = false;
};

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("LoopbackHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server.errorString()));
    // Gives m_handler a target from the start, because readFrom() calls it without checking for an
    // empty function.
    respondWith(LoopbackResponse::text(404, "no handler"));
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    for (Connection* connection : std::as_const(m_connections)) {
        connection->socket->disconnect(this);
        connection->socket->abort();
    }
}

quint16 LoopbackHttpServer::unusedPort()
{
    // The probe stops listening when it goes out of scope, which leaves the port closed. Nothing
    // reserves it after that.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server.serverPort();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void LoopbackHttpServer::respondWith(LoopbackResponse response)
{
    // The lambda keeps its own copy and returns a fresh one for each request, so serve() can move
    // from what it gets.
    m_handler = [response](const LoopbackRequest&) { return response; };
}

void LoopbackHttpServer::accept()
{
    // One signal may stand for several waiting clients, so the queue is drained.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* connection = new Connection;
        connection->setParent(this);
        connection->socket = socket;
        // Moves the socket from the listening server to the connection, so that deleting the
        // connection deletes both.
        socket->setParent(connection);
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, connection, [this, connection] { readFrom(connection); });
        // Counts everything written to the socket, so heads and chunk framing are included along
        // with the body bytes.
        connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) { m_bytesSent += bytes; });
        connect(socket, &QTcpSocket::disconnected, connection, [this, connection] {
            m_connections.removeOne(connection);
            // Deletion is deferred because the signal can arise inside disconnectFromHost(), while
            // finish(), drop() or their callers still hold the pointer.
            connection->deleteLater();
        });
        // Picks up bytes that came in before readyRead was connected; with none there, it returns
        // at the missing end of the head.
        readFrom(connection);
    }
}

// Runs on every arrival and parses from the start of the buffer until the request is complete, so
// a request split at any byte is handled. Nothing is recorded before then.
void LoopbackHttpServer::readFrom(Connection* connection)
{
    connection->incoming += connection->socket->readAll();
    // Later bytes are buffered but not parsed, which holds the connection to one request.
    if (connection->requestRead)
        return;
    const qsizetype headEnd = connection->incoming.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    LoopbackRequest request;
    const QList<QByteArray> lines = connection->incoming.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray line = lines[index].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon or with nothing before it.
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Without the header this is an empty text, which converts to 0, so the request is complete at
    // the end of its head.
    contentLength = request.header("Content-Length").toLongLong();
    const qsizetype bodyStart = headEnd + 4;
    // With the blank line found at 40, the body starts at 44; a Content-Length of 10 then needs 54
    // buffered bytes.
    if (connection->incoming.size() - bodyStart < contentLength)
        return;
    request.body = connection->incoming.mid(bodyStart, contentLength);
    connection->requestRead = true;
    m_requests.append(request);
    // The request is already in m_requests here, so a handler that looks at requests() finds its
    // own request last. The signal follows the handler and precedes any byte of the answer.
    LoopbackResponse response = m_handler(request);
    emit requestReceived();
    if (response.answers)
        serve(connection, std::move(response));
    else
        connection->waiting = true;
}

void LoopbackHttpServer::answerWaiting(const LoopbackResponse& response)
{
    // Walks a copy, because serve() can close a socket and so take its connection out of
    // m_connections.
    for (Connection* connection : QList<Connection*>(m_connections)) {
        if (!connection->waiting)
            continue;
        connection->waiting = false;
        serve(connection, response);
    }
}

void LoopbackHttpServer::serve(Connection* connection, LoopbackResponse response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? standardReason(response.status) : response.reason) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    switch (response.framing) {
    case LoopbackResponse::Framing::ContentLength: {
        // Delays do not matter to the length: pieces of 3 and 5 bytes announce 8, even if the
        // second comes much later.
        qsizetype length = 0;
        for (const LoopbackPiece& piece : response.body)
            length += piece.bytes.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        break;
    }
    case LoopbackResponse::Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case LoopbackResponse::Framing::UntilClose:
        break;
    }
    head += "Connection: close\r\n\r\n";
    connection->socket->write(head);
    // Stored in the connection because the timers in writeNextPiece() read it after this call has
    // returned.
    connection->response = std::move(response);
    writeNextPiece(connection);
}

void LoopbackHttpServer::writeNextPiece(Connection* connection)
{
    const LoopbackResponse& response = connection->response;
    while (connection->nextPiece < response.body.size()) {
        const LoopbackPiece& piece = response.body[connection->nextPiece];
        // The first visit starts the timer and leaves nextPiece alone; the timer's visit finds
        // pauseDone set and writes that same piece. The connection is the timer's context, so a
        // deleted connection is not called back.
        if (piece.delay.count() > 0 && !connection->pauseDone) {
            connection->pauseDone = true;
            QTimer::singleShot(piece.delay, connection, [this, connection] { writeNextPiece(connection); });
            return;
        }
        connection->pauseDone = false;
        ++connection->nextPiece;
        // A chunk of size zero would end a chunked body early. An empty piece with a delay still
        // works as a bare pause.
        if (piece.bytes.isEmpty())
            continue;
        // The chunk size is in hexadecimal: 26 bytes go out as "1a", a line break, the bytes and
        // another line break.
        if (response.framing == LoopbackResponse::Framing::Chunked)
            connection->socket->write(QByteArray::number(piece.bytes.size(), 16) + "\r\n" + piece.bytes + "\r\n");
        else
            connection->socket->write(piece.bytes);
        // Each piece goes to the network as it is produced, as a streaming server's would.
        connection->socket->flush();
    }
    switch (response.ending) {
    case LoopbackResponse::Ending::Complete:
        finish(connection);
        break;
    case LoopbackResponse::Ending::Drop:
        drop(connection);
        break;
    case LoopbackResponse::Ending::Hang:
        break;
    case LoopbackResponse::Ending::Repeat: {
        // Round after round, as fast as the client reads: a megabyte waiting to go out is enough.
        connection->nextPiece = 0;
        const bool backedUp = connection->socket->bytesToWrite() > (1 << 20);
        // A timer rather than a loop lets the event loop send data and notice a client that
        // leaves. A full buffer is looked at again after 5 ms.
        QTimer::singleShot(backedUp ? 5 : 0, connection, [this, connection] { writeNextPiece(connection); });
        break;
    }
    }
}

void LoopbackHttpServer::finish(Connection* connection)
{
    // The zero-size chunk tells the client that a chunked body is whole.
    if (connection->response.framing == LoopbackResponse::Framing::Chunked)
        connection->socket->write("0\r\n\r\n");
    connection->socket->disconnectFromHost();
}

void LoopbackHttpServer::drop(Connection* connection)
{
    // Leaves out the closing chunk, so a chunked body ends unfinished. Bytes already queued are
    // still sent before the socket closes.
    connection->socket->disconnectFromHost();
}

} // namespace scrivlet::test
