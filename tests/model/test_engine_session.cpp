/*
 * Runs EngineTransfer against small servers on this machine and checks what a caller gets: the
 * status, the body bytes and the failure, if there is one. Most tests script a LoopbackHttpServer,
 * start a coroutine that reads the transfer to its end into an Outcome, and spin the event loop
 * until its done flag is set. The cases cover timeouts, cancelling, dropped connections,
 * redirects, chunked bodies, bounded buffering and TLS. isConnectivityError() is checked along the
 * way, and then on its own with a table of failures.
 */
#include "core/BuildSettings.h"
#include "model/Connectivity.h"
#include "model/EngineSession.h"
#include "support/LoopbackHttpServer.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <qcorotimer.h>

// Needed for the data column of whichErrorsAreConnectivityErrors_data(); it has to stand at global
// scope.
Q_DECLARE_METATYPE(scrivlet::StreamFailure)

using namespace std::chrono_literals;
using namespace scrivlet;
using scrivlet::test::LoopbackHttpServer;
using scrivlet::test::LoopbackRequest;
using scrivlet::test::LoopbackResponse;

namespace {

// Filled in by the coroutine while the test waits. An unset failure means that the exchange ended
// normally, whatever the HTTP status was.
struct Outcome
{
    bool done = false;
    std::optional<int> status;
    QByteArray body;
    std::optional<StreamFailure> failure;
};

// Starts running at the call and goes on after the returned task is discarded, so the outcome must
// outlive it. The request and the token are taken by value because the coroutine still needs them
// after its first suspension.
QCoro::Task<> fetch(Outcome& outcome, QNetworkRequest request, CancelToken token = {},
    std::chrono::milliseconds totalLimit = engineResourceTimeout)
{
    EngineTransfer transfer(request, "GET", {}, token, totalLimit);
    // The whole body is awaited first; status and failure are read once the transfer has ended.
    outcome.body = co_await transfer.readBody();
    outcome.status = transfer.status();
    outcome.failure = transfer.failure();
    // Set last, so a test that sees it true finds the other fields filled in.
    outcome.done = true;
}

// Reads until the first bytes arrive, then returns, dropping the transfer mid-body.
QCoro::Task<> readFirstBytesAndDrop(bool& done, QNetworkRequest request)
{
    {
        // The inner block destroys the transfer before done is set, so once a test sees the flag,
        // the drop has already happened.
        EngineTransfer transfer(request, "GET", {}, CancelToken());
        co_await transfer.readable();
    }
    done = true;
}

QNetworkRequest requestTo(const QString& url)
{
    return QNetworkRequest(QUrl(url));
}

TransportError transportFailure(const Outcome& outcome)
{
    // Without a failure, or with one of another kind, the caller gets a default TransportError,
    // and std::get is not reached with the wrong alternative.
    if (!outcome.failure || !std::holds_alternative<TransportError>(*outcome.failure))
        return {};
    return std::get<TransportError>(*outcome.failure);
}

// An https server on 127.0.0.1 with a certificate for 127.0.0.1 made afresh by openssl, that answers
// "secure" to every request it reads.
class SelfSignedServer
{
public:
    // Any step that fails returns early and leaves the server not listening. The tests look at
    // isListening() and skip themselves in that case, for instance where openssl is not installed.
    SelfSignedServer()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty() || !m_directory.isValid())
            return;
        QProcess process;
        // -nodes leaves the key without a passphrase, so QSslKey can read it as it is. The
        // subjectAltName entry is what a client matches when the URL has an IP address for its
        // host.
        process.start(openssl,
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                "subjectAltName=IP:127.0.0.1", "-keyout", m_directory.filePath("key.pem"), "-out",
                m_directory.filePath("certificate.pem")});
        // False also when the process did not start, so the exit code is looked at for a finished
        // run alone.
        if (!process.waitForFinished(30'000) || process.exitCode() != 0)
            return;
        QFile key(m_directory.filePath("key.pem"));
        QFile certificate(m_directory.filePath("certificate.pem"));
        if (!key.open(QIODevice::ReadOnly) || !certificate.open(QIODevice::ReadOnly))
            return;
        m_certificate = QSslCertificate(&certificate);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_certificate);
        configuration.setPrivateKey(QSslKey(&key, QSsl::Rsa));
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                    // The request may arrive in pieces; the answer waits for the blank line that
                    // ends the headers.
                    if (!m_received.contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure");
                    // Closes after the pending bytes are written, so the answer still gets out.
                    // The disconnected signal then deletes the socket.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Comes last, when the certificate and key are in place. No port is given, so the system
        // picks a free one, which baseUrl() reads back.
        m_server.listen(QHostAddress::LocalHost);
    }

    bool isListening() const { return m_server.isListening(); }
    // Ends with a slash, so a path is appended without one, as in baseUrl() + "models".
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_server.serverPort()); }
    const QSslCertificate& certificate() const { return m_certificate; }
    // The request bytes it read, decrypted.
    const QByteArray& received() const { return m_received; }

private:
    QTemporaryDir m_directory;
    QSslServer m_server;
    QSslCertificate m_certificate;
    QByteArray m_received;
};

} // namespace

class TestEngineSession : public QObject
{
    Q_OBJECT

private slots:
    void sendsTheUserAgentAndNoCookies()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::text(200, "hello");
        response.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "session=abc; Path=/"));
        server.respondWith(response);
        // The first answer sets a cookie for the whole site. The second round would send it back
        // if the session kept cookies.
        for (int round = 0; round < 2; ++round) {
            Outcome outcome;
            fetch(outcome, requestTo(server.baseUrl() + "/a"));
            QTRY_VERIFY(outcome.done);
            QCOMPARE(outcome.status, 200);
            QCOMPARE(outcome.body, QByteArray("hello"));
            QCOMPARE(outcome.failure, std::nullopt);
        }
        QCOMPARE(server.requests().size(), 2);
        // The test sets no such header itself, so it comes from the session.
        QCOMPARE(server.requests()[0].header("User-Agent"), QByteArray("Scrivlet/") + build::version);
        QCOMPARE(server.requests()[1].header("Cookie"), QByteArray());
    }

    // A 503 comes back with its status and body and no failure. A caller has to look at the status
    // itself to notice the error.
    void anHttpErrorIsAnAnswerNotAFailure()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::json(503, R"({"error": "busy"})"));
        Outcome outcome;
        fetch(outcome, requestTo(server.baseUrl()));
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.status, 503);
        QCOMPARE(outcome.body, QByteArray(R"({"error": "busy"})"));
        QCOMPARE(outcome.failure, std::nullopt);
    }

    void aSilentServerTimesOutAsAConnectivityError()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::silence());
        QNetworkRequest request = requestTo(server.baseUrl());
        // The limit set on the request is honoured by the transfer; 200 ms keeps the test short.
        request.setTransferTimeout(200);
        Outcome outcome;
        fetch(outcome, request);
        QTRY_VERIFY(outcome.done);
        const TransportError error = transportFailure(outcome);
        // A timeout carries the same network error code as a cancelled reply. timedOut tells them
        // apart, and it makes this a connectivity error.
        QCOMPARE(error.networkError, int(QNetworkReply::OperationCanceledError));
        QVERIFY(error.timedOut);
        QVERIFY(isConnectivityError(*outcome.failure));
    }

    void aStalledBodyTimesOutToo()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({"data: one"});
        // One line arrives and the connection then stays open without further data, so the limit
        // on silence has to end it, not a close by the server.
        response.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(response);
        QNetworkRequest request = requestTo(server.baseUrl());
        request.setTransferTimeout(300);
        Outcome outcome;
        fetch(outcome, request);
        QTRY_VERIFY(outcome.done);
        // Bytes received before the timeout are still handed over, next to the failure.
        QCOMPARE(outcome.body, QByteArray("data: one\n"));
        QVERIFY(transportFailure(outcome).timedOut);
        // The pause between bytes was too long; the limit on the whole transfer was not reached.
        QVERIFY(!transportFailure(outcome).wholeTransfer);
    }

    // The total limit ends a transfer that is still receiving, and says that it was the total.
    void theTotalLimitEndsATransferStillReceiving()
    {
        LoopbackHttpServer server;
        LoopbackResponse endless = LoopbackResponse::eventStream({"data: one"});
        // A new piece follows about every 20 ms, so the transfer is never silent for long. With a
        // total of 400 ms, around twenty pieces fit in, and the test asks for two.
        endless.body.first().delay = 20ms;
        endless.framing = LoopbackResponse::Framing::Chunked;
        endless.ending = LoopbackResponse::Ending::Repeat;
        server.respondWith(endless);
        Outcome outcome;
        fetch(outcome, requestTo(server.baseUrl()), CancelToken(), 400ms);
        QTRY_VERIFY(outcome.done);
        QVERIFY(outcome.body.startsWith("data: one\ndata: one\n"));
        const TransportError error = transportFailure(outcome);
        QVERIFY(error.timedOut);
        QVERIFY(error.wholeTransfer);
    }

    void cancellingIsACancellationNotATimeout()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::silence());
        CancelToken token;
        Outcome outcome;
        fetch(outcome, requestTo(server.baseUrl()), token);
        // Waits until the request has reached the server, so that the cancel hits a transfer under
        // way and not one that has yet to start.
        QTRY_COMPARE(server.requests().size(), 1);
        // fetch() took the token by value, and cancelling this one still ends the transfer: the
        // copies share their state.
        token.cancel();
        QTRY_VERIFY(outcome.done);
        // The failure is of its own kind, not a TransportError with a cancel code, so it cannot be
        // taken for a network problem.
        QCOMPARE(outcome.failure, StreamFailure(StreamCancelled()));
        QVERIFY(!isConnectivityError(*outcome.failure));
    }

    void droppingTheTransferClosesTheConnection()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({"data: one"});
        // The server keeps the connection open by itself, so the count falls to zero only if the
        // client closes it.
        response.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(response);
        bool done = false;
        readFirstBytesAndDrop(done, requestTo(server.baseUrl()));
        QTRY_VERIFY(done);
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void refusedAndDroppedConnectionsAreConnectivityErrors()
    {
        Outcome refused;
        // Nothing listens on this port, so the connection attempt is refused.
        fetch(refused, requestTo(QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackHttpServer::unusedPort())));
        QTRY_VERIFY(refused.done);
        QCOMPARE(transportFailure(refused).networkError, int(QNetworkReply::ConnectionRefusedError));
        QVERIFY(isConnectivityError(*refused.failure));

        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({"data: one"});
        response.framing = LoopbackResponse::Framing::UntilClose;
        // Promises 100000 bytes, while one short line is sent before the drop. Without a length,
        // closing the connection would be a regular end of the body.
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Length", "100000"));
        response.ending = LoopbackResponse::Ending::Drop;
        server.respondWith(response);
        Outcome dropped;
        fetch(dropped, requestTo(server.baseUrl()));
        QTRY_VERIFY(dropped.done);
        QCOMPARE(transportFailure(dropped).networkError, int(QNetworkReply::RemoteHostClosedError));
        QVERIFY(isConnectivityError(*dropped.failure));
    }

    void redirectsStayOnTheSameServer()
    {
        LoopbackHttpServer elsewhere;
        LoopbackHttpServer server;
        LoopbackResponse redirect = LoopbackResponse::text(302, "");
        // Points to a second server, which must not see a request at all, so the Authorization
        // header cannot reach it either.
        redirect.headers.append(
            std::pair<QByteArray, QByteArray>("Location", (elsewhere.baseUrl() + "/steal").toUtf8()));
        server.respondWith(redirect);
        QNetworkRequest request = requestTo(server.baseUrl());
        request.setRawHeader("Authorization", "Bearer secret");
        Outcome outcome;
        fetch(outcome, request);
        QTRY_VERIFY(outcome.done);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // The expected method and body are those of the second request, the one sent after the
    // redirect; the first is a POST with "{}" in both rows.
    void redirectsOnTheSameServerAreFollowedWithTheirHeaders_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("307 keeps the method and body") << 307 << QByteArray("POST") << QByteArray("{}");
        QTest::newRow("303 turns into GET") << 303 << QByteArray("GET") << QByteArray();
    }

    void redirectsOnTheSameServerAreFollowedWithTheirHeaders()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        LoopbackHttpServer server;
        // Redirects until /new is asked for. The Location is relative, so it has to be resolved
        // against the address of the request.
        server.setHandler([status](const LoopbackRequest& request) {
            if (request.target == "/new")
                return LoopbackResponse::text(200, "moved");
            LoopbackResponse redirect = LoopbackResponse::text(status, "");
            redirect.headers.append(std::pair<QByteArray, QByteArray>("Location", "/new"));
            return redirect;
        });
        QNetworkRequest request = requestTo(server.baseUrl() + "/old");
        request.setRawHeader("Authorization", "Bearer secret");
        Outcome outcome;
        // The lambda captures nothing and takes its values as parameters. Captures would live in
        // the temporary lambda object, which is gone once this statement ends, while the coroutine
        // is still running.
        [](Outcome& outcome, QNetworkRequest request) -> QCoro::Task<> {
            EngineTransfer transfer(request, "POST", "{}", CancelToken());
            outcome.body = co_await transfer.readBody();
            outcome.status = transfer.status();
            outcome.failure = transfer.failure();
            outcome.done = true;
        }(outcome, request);
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.status, 200);
        QCOMPARE(outcome.body, QByteArray("moved"));
        // One request for /old and one for /new; the checks below look at the second.
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[1].method, method);
        QCOMPARE(server.requests()[1].body, body);
        QCOMPARE(server.requests()[1].header("Authorization"), QByteArray("Bearer secret"));
    }

    void aMalformedChunkEndsWithAProtocolErrorAfterTheGoodBytes()
    {
        LoopbackHttpServer server;
        LoopbackResponse response;
        // With this framing the helper leaves the body as written, so the header and the chunks
        // below are made by hand.
        response.framing = LoopbackResponse::Framing::UntilClose;
        response.headers.append(std::pair<QByteArray, QByteArray>("Transfer-Encoding", "chunked"));
        // The first chunk is good: hexadecimal a is 10, the length of "data: one" with its
        // newline, and the extension after the semicolon is skipped. The second has "zz" for a
        // size, which is not a hexadecimal number.
        response.body = {{"a;ext=1\r\ndata: one\n\r\n"}, {"zz\r\ndata: two\n\r\n"}};
        server.respondWith(response);
        Outcome outcome;
        fetch(outcome, requestTo(server.baseUrl()));
        QTRY_VERIFY(outcome.done);
        // Only the good chunk is delivered. Nothing of the second one gets through, although its
        // text follows.
        QCOMPARE(outcome.body, QByteArray("data: one\n"));
        const TransportError error = transportFailure(outcome);
        QCOMPARE(error.networkError, int(QNetworkReply::ProtocolFailure));
        QCOMPARE(error.message, QStringLiteral("The server sent a malformed chunk size."));
        // The server was reached and answered wrongly, so this does not count as a connection
        // problem.
        QVERIFY(!isConnectivityError(*outcome.failure));
    }

    void aCutChunkedBodyIsAConnectivityError()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({"data: one"});
        response.framing = LoopbackResponse::Framing::Chunked;
        // Drops the connection before the zero-size chunk that ends a chunked body, which is how
        // the client can tell a cut from a regular end.
        response.ending = LoopbackResponse::Ending::Drop;
        server.respondWith(response);
        Outcome outcome;
        fetch(outcome, requestTo(server.baseUrl()));
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.body, QByteArray("data: one\n"));
        QCOMPARE(transportFailure(outcome).networkError, int(QNetworkReply::RemoteHostClosedError));
    }

    void aBodyIsBufferedOnlyAsFarAsTheReaderTakesIt()
    {
        // A server that writes far more than the reader takes: the transfer holds a bounded part of
        // it, and every byte still arrives in order.
        QByteArray sent(8 * 1024 * 1024, Qt::Uninitialized);
        // The letters repeat every 23 bytes, which does not divide a power of two. Losing a block
        // of 16384 bytes would shift the pattern by 8 letters and show up in the comparison.
        for (qsizetype index = 0; index < sent.size(); ++index)
            sent[index] = char('a' + index % 23);
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::text(200, sent, "application/octet-stream"));
        bool started = false;
        bool waited = false;
        qsizetype largestRead = 0;
        std::optional<QByteArray> received;
        [](bool& started, bool& waited, qsizetype& largestRead, std::optional<QByteArray>& received,
            QNetworkRequest request) -> QCoro::Task<> {
            EngineTransfer transfer(request, "GET", {}, CancelToken());
            QByteArray body;
            co_await transfer.readable();
            started = true;
            // The reader takes nothing during this time, while the server goes on sending.
            // Sleeping hands control back to the event loop, so the transfer can fill its buffer.
            while (!waited)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            // readable() gives false once the transfer has ended and its bytes are taken.
            while (co_await transfer.readable()) {
                const QByteArray piece = transfer.readAll();
                largestRead = std::max(largestRead, piece.size());
                body += piece;
            }
            // Assigned at the very end, so having a value also tells the test that the coroutine
            // is through.
            received = body;
        }(started, waited, largestRead, received, requestTo(server.baseUrl()));
        QTRY_VERIFY(started);
        // Gives the server 300 ms to push as much as the transfer will accept before the reader
        // goes on.
        QTest::qWait(300);
        waited = true;
        QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), 20'000);
        QVERIFY(received == sent);
        // 256 KiB is one part in 32 of the 8 MiB sent. Without a bound, the first read after the
        // pause could return far more than that.
        QVERIFY2(largestRead <= 256 * 1024, QByteArray::number(largestRead));
    }

    void anUntrustedCertificateIsRefusedBeforeTheRequestIsSent()
    {
        SelfSignedServer server;
        if (!server.isListening())
            QSKIP("openssl could not make a certificate");
        QNetworkRequest request = requestTo(server.baseUrl());
        request.setRawHeader("Authorization", "Bearer secret");
        Outcome outcome;
        fetch(outcome, request);
        QTRY_VERIFY(outcome.done);
        // The certificate is signed by itself and not among the trusted ones, so the handshake
        // fails.
        QCOMPARE(transportFailure(outcome).networkError, int(QNetworkReply::SslHandshakeFailedError));
        QVERIFY(isConnectivityError(*outcome.failure));
        // The server records decrypted request bytes. None arrived, so the Authorization header
        // was never sent.
        QVERIFY(server.received().isEmpty());
    }

    void aTrustedCertificateCarriesTheExchange()
    {
        SelfSignedServer server;
        if (!server.isListening())
            QSKIP("openssl could not make a certificate");
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = original;
        trusting.addCaCertificate(server.certificate());
        // Changes the default for the whole process, and must happen before the transfer is
        // started for it to trust this certificate.
        QSslConfiguration::setDefaultConfiguration(trusting);
        // A failing check returns from the test early; the guard restores the configuration even
        // then, so later tests do not trust this certificate.
        const auto restore = qScopeGuard([&original] { QSslConfiguration::setDefaultConfiguration(original); });
        Outcome outcome;
        fetch(outcome, requestTo(server.baseUrl() + "models"));
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.failure, std::nullopt);
        QCOMPARE(outcome.status, 200);
        QCOMPARE(outcome.body, QByteArray("secure"));
        // The first bytes show that the path was joined properly and that the Host header comes
        // right after the request line.
        QVERIFY(server.received().startsWith("GET /models HTTP/1.1\r\nHost: 127.0.0.1:"));
    }

    void whichErrorsAreConnectivityErrors_data()
    {
        QTest::addColumn<StreamFailure>("failure");
        QTest::addColumn<bool>("connectivity");
        // Builds a transport failure from its code. timedOut is a parameter because the cancel
        // code stands for two different things in the rows below.
        const auto transport = [](QNetworkReply::NetworkError code, bool timedOut = false) {
            return StreamFailure(TransportError {.networkError = code, .timedOut = timedOut});
        };
        QTest::newRow("refused") << transport(QNetworkReply::ConnectionRefusedError) << true;
        QTest::newRow("host not found") << transport(QNetworkReply::HostNotFoundError) << true;
        QTest::newRow("offline") << transport(QNetworkReply::NetworkSessionFailedError) << true;
        QTest::newRow("network failure") << transport(QNetworkReply::TemporaryNetworkFailureError) << true;
        QTest::newRow("connection lost") << transport(QNetworkReply::RemoteHostClosedError) << true;
        QTest::newRow("socket timeout") << transport(QNetworkReply::TimeoutError) << true;
        // The same code as in "cancelled transfer" below; the timedOut flag alone turns the answer
        // to true.
        QTest::newRow("our timeout") << transport(QNetworkReply::OperationCanceledError, true) << true;
        QTest::newRow("TLS failed") << transport(QNetworkReply::SslHandshakeFailedError) << true;
        QTest::newRow("cancelled transfer") << transport(QNetworkReply::OperationCanceledError) << false;
        QTest::newRow("protocol failure") << transport(QNetworkReply::ProtocolFailure) << false;
        QTest::newRow("too many redirects") << transport(QNetworkReply::TooManyRedirectsError) << false;
        QTest::newRow("cancellation") << StreamFailure(StreamCancelled()) << false;
        // An engine error is not a connectivity error here, even the one that says a host could
        // not be reached: the check concerns failures of the transport.
        QTest::newRow("engine error") << StreamFailure(EngineError::unreachable("h", false)) << false;
    }

    void whichErrorsAreConnectivityErrors()
    {
        QFETCH(StreamFailure, failure);
        QFETCH(bool, connectivity);
        QCOMPARE(isConnectivityError(failure), connectivity);
    }
};

// No GUI is needed, but the application object it creates is: the sockets, timers and coroutines
// here run on its event loop.
QTEST_GUILESS_MAIN(TestEngineSession)
#include "test_engine_session.moc"
