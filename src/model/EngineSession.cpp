/*
 * Runs one HTTP exchange over a plain or TLS socket and hands the body piece by piece to a
 * coroutine. Awaiting readable() calls pump(), which moves socket bytes through the decoder into
 * m_body until a body piece is ready or the transfer is over. If neither holds, the coroutine is
 * parked in `waiting`, and a socket signal, a timer or a cancel resumes it. The reader has to
 * empty m_body with readAll() between waits, because pump() reads nothing while bytes are held
 * there. Completion, errors, timeouts and cancels all go through end(), and the first of them
 * decides the result.
 */
#include "model/EngineSession.h"

#include "core/ServiceEndpoints.h"
#include "model/HttpResponseDecoder.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace scrivlet {

namespace {

// What the socket buffers ahead of the reader, and the most read from it at once.
constexpr qint64 socketReadBufferSize = 64 * 1024;
// Counted over the whole transfer: ten redirects are followed and the eleventh ends it with
// TooManyRedirectsError.
constexpr int maximumRedirects = 10;

// Translates socket errors into the QNetworkReply codes that TransportError carries. The three TLS
// errors share one code, and a value without a case becomes UnknownNetworkError.
int networkErrorFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::NetworkError:
        return QNetworkReply::TemporaryNetworkFailureError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

StreamFailure transportFailure(int networkError, QString message)
{
    return StreamFailure(
        TransportError {.networkError = networkError, .timedOut = false, .message = std::move(message)});
}

// The error code alone reads as a cancelled operation, so `timedOut` is what marks a timeout, and
// `wholeTransfer` tells the total limit from the idle one.
StreamFailure timeoutFailure(bool wholeTransfer)
{
    return StreamFailure(TransportError {
        .networkError = QNetworkReply::OperationCanceledError,
        .timedOut = true,
        .message = QStringLiteral("The request timed out."),
        .wholeTransfer = wholeTransfer,
    });
}

// A line break inside a name or value would end the header line early, and the server would read
// the rest as further headers.
bool isHeaderSafe(QByteArrayView text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// An absent port compares as -1, not as the scheme's default, so a host without a port and the
// same host with ":443" are different origins here.
bool isSameOrigin(const QUrl& one, const QUrl& other)
{
    return one.scheme() == other.scheme() && one.host().compare(other.host(), Qt::CaseInsensitive) == 0
        && one.port(-1) == other.port(-1);
}

// "host", "host:port", "[::1]:port"
QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    // QUrl returns an IPv6 address without its brackets; they are needed again so that its colons
    // are not taken for the port separator.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// Path "/v1/x" with query "a=b" gives "/v1/x?a=b", and an empty path becomes "/". A fragment is
// left out, since it has no place in a request.
QByteArray requestTarget(const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    return target;
}

// Headers the transfer writes itself.
bool isConnectionHeader(const QByteArray& name)
{
    // Copies of these set on the request are dropped while writing, so they can't repeat or
    // contradict the values this class computes.
    for (const char* own : {"Host", "Content-Length", "Transfer-Encoding", "Connection"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// The connection and the state of one transfer; it is also the context of every connection and
// timer made for it, so destroying it silences them all.
class EngineTransfer::Exchange : public QObject
{
public:
    Exchange(QNetworkRequest request, QByteArray verb, QByteArray body, const CancelToken& token,
        std::chrono::milliseconds totalLimit);
    ~Exchange() override { closeSocket(); }

    // Decodes what the socket holds until body bytes are ready or the transfer has finished.
    void pump();
    bool hasNews() const { return !m_body.isEmpty() || m_finished; }
    bool hasBody() const { return !m_body.isEmpty(); }
    QByteArray takeBody();

    std::optional<int> status() const { return m_status; }
    std::optional<StreamFailure> failure() const { return m_failure; }

    // The suspended reader, at most one. Null means nobody waits, and then readyRead leaves the
    // bytes in the socket.
    std::coroutine_handle<> waiting;

private:
    void connectTo(const QUrl& url);
    void writeRequest();
    void afterDecoding();
    bool followRedirect();
    void end(std::optional<StreamFailure> failure = std::nullopt);
    void closeSocket();
    void checkIdle();
    // Ends the transfer for a cancel or a timeout.
    void stopReading(StreamFailure failure);
    // Resumes the waiting reader. It may destroy this exchange, so it comes last in a handler.
    void wakeReader();

    QNetworkRequest m_request;
    QByteArray m_verb;
    QByteArray m_requestBody;
    QPointer<QTcpSocket> m_socket;
    // The connection is over, but the socket may still hold unread bytes, which pump() decodes
    // before it acts on this.
    bool m_socketEnded = false;
    std::optional<HttpResponseDecoder> m_decoder;
    // Decoded bytes the reader has not taken. pump() only reads when this is empty, so it holds no
    // more than one socket read yields.
    QByteArray m_body;
    std::optional<int> m_status;
    std::optional<StreamFailure> m_failure;
    bool m_finished = false;
    int m_redirects = 0;
    int m_idleMilliseconds;
    QTimer m_idle;
    QTimer m_whole;
    QElapsedTimer m_lastActivity;
};

// Starts the transfer at once. A failure found here is only recorded, as no reader can be waiting
// yet; the first readable() then reports the end.
EngineTransfer::Exchange::Exchange(QNetworkRequest request, QByteArray verb, QByteArray body, const CancelToken& token,
    std::chrono::milliseconds totalLimit)
    : m_request(std::move(request))
    , m_verb(std::move(verb))
    , m_requestBody(std::move(body))
    , m_idleMilliseconds(
          m_request.transferTimeout() > 0 ? m_request.transferTimeout() : int(engineRequestTimeout.count()))
{
    m_request.setRawHeader("User-Agent", userAgent());
    m_lastActivity.start();
    m_idle.setSingleShot(true);
    m_whole.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] { checkIdle(); });
    connect(&m_whole, &QTimer::timeout, this, [this] { stopReading(timeoutFailure(true)); });
    // Both timers start before connecting, so the connection setup and the TLS handshake count
    // against the limits. Redirects do not restart the total one.
    m_idle.start(m_idleMilliseconds);
    m_whole.start(totalLimit);
    token.onCancel(this, [this] { stopReading(StreamCancelled()); });
    // If registering the callback already ran it, the transfer has ended and no connection may be
    // opened.
    if (m_finished)
        return;
    for (const QByteArray& name : m_request.rawHeaderList()) {
        if (!isHeaderSafe(name) || !isHeaderSafe(m_request.rawHeader(name))) {
            end(transportFailure(
                QNetworkReply::ProtocolFailure, QStringLiteral("A request header holds a line break.")));
            return;
        }
    }
    connectTo(m_request.url());
}

// Opens the connection for the first request and for each redirect. Every call gets a fresh socket
// and decoder, so nothing of the previous response leaks into the next.
void EngineTransfer::Exchange::connectTo(const QUrl& url)
{
    const QString scheme = url.scheme();
    if ((scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return end(transportFailure(
            QNetworkReply::ProtocolUnknownError, QStringLiteral("Only http and https addresses can be opened.")));
    closeSocket();
    // writeRequest() takes the address from here, and the next relative Location is resolved
    // against it.
    m_request.setUrl(url);
    m_decoder.emplace(m_verb == "HEAD");
    m_socketEnded = false;
    QTcpSocket* socket = scheme == u"https" ? new QSslSocket : new QTcpSocket;
    m_socket = socket;
    // Once this buffer is full Qt stops reading, and TCP flow control then holds the server back.
    socket->setReadBufferSize(socketReadBufferSize);
    const auto activity = [this] { m_lastActivity.restart(); };
    const auto ended = [this, socket] {
        if (socket != m_socket)
            return;
        m_socketEnded = true;
        if (waiting) {
            pump();
            wakeReader();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, activity);
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        m_lastActivity.restart();
        if (!waiting)
            return;
        pump();
        // A partial head or bare chunk framing yields no news, so the reader stays suspended until
        // there is something to hand over.
        if (hasNews())
            wakeReader();
    });
    connect(socket, &QTcpSocket::disconnected, this, ended);
    connect(socket, &QTcpSocket::errorOccurred, this, ended);
    if (auto* secure = qobject_cast<QSslSocket*>(socket)) {
        // Waits for the handshake, not just the TCP connection, so that no header or body byte is
        // sent unencrypted.
        connect(secure, &QSslSocket::encrypted, this, [this] { writeRequest(); });
        secure->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        connect(socket, &QTcpSocket::connected, this, [this] { writeRequest(); });
        socket->connectToHost(url.host(), quint16(url.port(80)));
    }
}

void EngineTransfer::Exchange::writeRequest()
{
    const QUrl url = m_request.url();
    QByteArray head = m_verb + ' ' + requestTarget(url) + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    for (const QByteArray& name : m_request.rawHeaderList()) {
        if (!isConnectionHeader(name))
            head += name + ": " + m_request.rawHeader(name) + "\r\n";
    }
    // An empty POST, PUT or PATCH still states a length of 0; other verbs state one only when they
    // carry a body.
    if (!m_requestBody.isEmpty() || m_verb == "POST" || m_verb == "PUT" || m_verb == "PATCH")
        head += "Content-Length: " + QByteArray::number(m_requestBody.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_socket->write(head + m_requestBody);
}

// Stops as soon as m_body has bytes, leaving the rest in the socket, or returns empty-handed when
// the socket is drained but still open. afterDecoding() may end the transfer or replace the socket
// and decoder, so each turn checks them anew.
void EngineTransfer::Exchange::pump()
{
    while (!m_finished && m_body.isEmpty()) {
        if (m_socket && m_socket->bytesAvailable() > 0) {
            const QByteArray bytes = m_socket->read(socketReadBufferSize);
            m_decoder->append(bytes, m_body);
            afterDecoding();
            continue;
        }
        if (!m_socketEnded)
            return;
        // This completes only a body that runs to the end of the connection. With a Content-Length
        // of 100 and 40 bytes received, the state stays Body and the transfer fails below.
        m_decoder->finishInput();
        if (m_decoder->state() == HttpResponseDecoder::State::Complete) {
            afterDecoding();
            return;
        }
        const bool failed = m_socket && m_socket->error() != QAbstractSocket::UnknownSocketError
            && m_socket->error() != QAbstractSocket::RemoteHostClosedError;
        // The error and its text are read before end() runs, because end() lets go of the socket.
        if (failed)
            return end(transportFailure(networkErrorFor(m_socket->error()), m_socket->errorString()));
        return end(transportFailure(QNetworkReply::RemoteHostClosedError,
            QStringLiteral("The server closed the connection before the response was complete.")));
    }
}

void EngineTransfer::Exchange::afterDecoding()
{
    using State = HttpResponseDecoder::State;
    const State state = m_decoder->state();
    if (state == State::Malformed)
        return end(transportFailure(QNetworkReply::ProtocolFailure, m_decoder->malformation()));
    if (state == State::Head)
        return;
    // Done once per response. The piece that completes the head may also hold body bytes, so the
    // redirect is decided before the reader can see them.
    if (!m_status) {
        m_status = m_decoder->status();
        if (followRedirect())
            return;
    }
    // end() leaves m_body alone, so a last piece decoded together with the end still reaches the
    // reader.
    if (state == State::Complete)
        end();
}

// True means the response is dealt with, by a new connection or by a failure, and the caller must
// not go on with it. False makes it the answer, including a redirect status without a Location.
bool EngineTransfer::Exchange::followRedirect()
{
    const int status = *m_status;
    const std::optional<QByteArray> location = m_decoder->header("Location");
    if (!location || (status != 301 && status != 302 && status != 303 && status != 307 && status != 308))
        return false;
    const QUrl target = m_request.url().resolved(QUrl::fromEncoded(*location, QUrl::StrictMode));
    // Elsewhere, the redirect itself is the answer.
    if (!target.isValid() || !isSameOrigin(target, m_request.url()))
        return false;
    if (++m_redirects > maximumRedirects) {
        end(transportFailure(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects.")));
        return true;
    }
    // A POST answered with 302 is repeated as a GET without a body, while a PUT keeps its verb and
    // body. 307 and 308 never change the request.
    if (status == 303 || ((status == 301 || status == 302) && m_verb == "POST")) {
        m_verb = "GET";
        m_requestBody.clear();
    }
    m_body.clear();
    // afterDecoding() looks at the head only while the status is unset, so without this the next
    // response would never be examined.
    m_status.reset();
    connectTo(target);
    return true;
}

QByteArray EngineTransfer::Exchange::takeBody()
{
    // Restarted here so that the time a slow reader spends on a piece does not count as silence of
    // the server.
    m_lastActivity.restart();
    return std::exchange(m_body, QByteArray());
}

void EngineTransfer::Exchange::end(std::optional<StreamFailure> failure)
{
    if (m_finished)
        return;
    m_finished = true;
    m_failure = std::move(failure);
    m_idle.stop();
    m_whole.stop();
    closeSocket();
}

// The pointer is cleared and the signals are cut before abort(), which can emit `disconnected` at
// once and would otherwise re-enter the handlers. Deletion is deferred because this may run inside
// a signal of that same socket.
void EngineTransfer::Exchange::closeSocket()
{
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Activity only restarts the clock, not the timer, so the timer may fire early. With a limit of
// 60000 ms and the last activity 20000 ms ago, it is armed again for the remaining 40000 ms.
void EngineTransfer::Exchange::checkIdle()
{
    const qint64 quiet = m_lastActivity.elapsed();
    if (quiet < m_idleMilliseconds) {
        m_idle.start(int(m_idleMilliseconds - quiet));
        return;
    }
    stopReading(timeoutFailure(false));
}

void EngineTransfer::Exchange::stopReading(StreamFailure failure)
{
    // A cancel or timeout after a normal end must not discard body bytes the reader has yet to
    // take.
    if (m_finished)
        return;
    // Nothing more reaches the reader, not even bytes already decoded.
    m_body.clear();
    end(std::move(failure));
    wakeReader();
}

void EngineTransfer::Exchange::wakeReader()
{
    // The handle is cleared before resuming, because the reader may wait again or destroy this
    // exchange while it runs.
    if (waiting)
        std::exchange(waiting, nullptr).resume();
}

EngineTransfer::EngineTransfer(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
    const CancelToken& token, std::chrono::milliseconds totalLimit)
    : m_exchange(std::make_unique<Exchange>(std::move(request), verb, body, token, totalLimit))
{ }

// Defined here, where Exchange is a complete type, as the unique_ptr needs it to delete one.
EngineTransfer::~EngineTransfer() = default;

EngineTransfer::ReadableAwaiter EngineTransfer::readable()
{
    return ReadableAwaiter(*m_exchange);
}

QByteArray EngineTransfer::readAll()
{
    return m_exchange->takeBody();
}

// The limit is tested before each wait: with a limit of 100 and pieces of 60 bytes, it stops after
// the second and returns 120. A failed transfer also returns what had arrived, so callers need
// failure() to tell a cut body.
QCoro::Task<QByteArray> EngineTransfer::readBody(qsizetype limit)
{
    QByteArray body;
    while (body.size() <= limit && co_await readable())
        body += readAll();
    co_return body;
}

std::optional<int> EngineTransfer::status() const
{
    return m_exchange->status();
}

std::optional<StreamFailure> EngineTransfer::failure() const
{
    return m_exchange->failure();
}

EngineTransfer::ReadableAwaiter::ReadableAwaiter(Exchange& exchange)
    : m_exchange(&exchange)
{ }

EngineTransfer::ReadableAwaiter::~ReadableAwaiter()
{
    // A reader dropped while it waits is never resumed.
    if (m_exchange && m_waiting && m_exchange->waiting == m_waiting)
        m_exchange->waiting = nullptr;
}

// Pumping first lets bytes already buffered, or an end already reached, be handed over without
// suspending.
bool EngineTransfer::ReadableAwaiter::await_ready() const
{
    m_exchange->pump();
    return m_exchange->hasNews();
}

void EngineTransfer::ReadableAwaiter::await_suspend(std::coroutine_handle<> waiting)
{
    m_waiting = waiting;
    m_exchange->waiting = waiting;
}

// Remaining bytes come before the end: this stays true after the transfer finished until the last
// piece is taken.
bool EngineTransfer::ReadableAwaiter::await_resume() const
{
    return m_exchange && m_exchange->hasBody();
}

} // namespace scrivlet
