#include "core/BuildSettings.h"
#include "model/Connectivity.h"
#include "model/EngineSession.h"
#include "support/LoopbackHttpServer.h"

#include <QTest>

Q_DECLARE_METATYPE(scrivlet::StreamFailure)

using namespace std::chrono_literals;
using namespace scrivlet;
using scrivlet::test::LoopbackHttpServer;
using scrivlet::test::LoopbackResponse;

namespace {

struct Outcome
{
    bool done = false;
    std::optional<int> status;
    QByteArray body;
    std::optional<StreamFailure> failure;
};

QCoro::Task<> fetch(Outcome& outcome, QNetworkRequest request, CancelToken token = {})
{
    EngineTransfer transfer(request, "GET", {}, token);
    outcome.body = co_await transfer.readBody();
    outcome.status = transfer.status();
    outcome.failure = transfer.failure();
    outcome.done = true;
}

// Reads until the first bytes arrive, then returns, dropping the transfer mid-body.
QCoro::Task<> readFirstBytesAndDrop(bool& done, QNetworkRequest request)
{
    {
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
    if (!outcome.failure || !std::holds_alternative<TransportError>(*outcome.failure))
        return {};
    return std::get<TransportError>(*outcome.failure);
}

} // namespace

class TestEngineSession : public QObject
{
    Q_OBJECT

private slots:
    void sessionIsCreatedOnceAndKeepsNothing()
    {
        QNetworkAccessManager& session = engineSession();
        QCOMPARE(&engineSession(), &session);
        QCOMPARE(session.cache(), nullptr);
        QCOMPARE(session.redirectPolicy(), QNetworkRequest::SameOriginRedirectPolicy);
    }

    void sendsTheUserAgentAndNoCookies()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::text(200, "hello");
        response.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "session=abc; Path=/"));
        server.respondWith(response);
        for (int round = 0; round < 2; ++round) {
            Outcome outcome;
            fetch(outcome, requestTo(server.baseUrl() + "/a"));
            QTRY_VERIFY(outcome.done);
            QCOMPARE(outcome.status, 200);
            QCOMPARE(outcome.body, QByteArray("hello"));
            QCOMPARE(outcome.failure, std::nullopt);
        }
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests()[0].header("User-Agent"), QByteArray("Scrivlet/") + build::version);
        QCOMPARE(server.requests()[1].header("Cookie"), QByteArray());
    }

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
        request.setTransferTimeout(200);
        Outcome outcome;
        fetch(outcome, request);
        QTRY_VERIFY(outcome.done);
        const TransportError error = transportFailure(outcome);
        QCOMPARE(error.networkError, int(QNetworkReply::OperationCanceledError));
        QVERIFY(error.timedOut);
        QVERIFY(isConnectivityError(*outcome.failure));
    }

    void aStalledBodyTimesOutToo()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({"data: one"});
        response.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(response);
        QNetworkRequest request = requestTo(server.baseUrl());
        request.setTransferTimeout(300);
        Outcome outcome;
        fetch(outcome, request);
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.body, QByteArray("data: one\n"));
        QVERIFY(transportFailure(outcome).timedOut);
    }

    void cancellingIsACancellationNotATimeout()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::silence());
        CancelToken token;
        Outcome outcome;
        fetch(outcome, requestTo(server.baseUrl()), token);
        QTRY_COMPARE(server.requests().size(), 1);
        token.cancel();
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.failure, StreamFailure(StreamCancelled()));
        QVERIFY(!isConnectivityError(*outcome.failure));
    }

    void droppingTheTransferClosesTheConnection()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({"data: one"});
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
        fetch(refused, requestTo(QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackHttpServer::unusedPort())));
        QTRY_VERIFY(refused.done);
        QCOMPARE(transportFailure(refused).networkError, int(QNetworkReply::ConnectionRefusedError));
        QVERIFY(isConnectivityError(*refused.failure));

        LoopbackHttpServer server;
        // An announced length, since Qt now and then takes a cut chunked body for a whole one.
        LoopbackResponse response = LoopbackResponse::eventStream({"data: one"});
        response.framing = LoopbackResponse::Framing::UntilClose;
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

    void whichErrorsAreConnectivityErrors_data()
    {
        QTest::addColumn<StreamFailure>("failure");
        QTest::addColumn<bool>("connectivity");
        const auto transport = [](QNetworkReply::NetworkError code, bool timedOut = false) {
            return StreamFailure(TransportError {.networkError = code, .timedOut = timedOut});
        };
        QTest::newRow("refused") << transport(QNetworkReply::ConnectionRefusedError) << true;
        QTest::newRow("host not found") << transport(QNetworkReply::HostNotFoundError) << true;
        QTest::newRow("offline") << transport(QNetworkReply::NetworkSessionFailedError) << true;
        QTest::newRow("network failure") << transport(QNetworkReply::TemporaryNetworkFailureError) << true;
        QTest::newRow("connection lost") << transport(QNetworkReply::RemoteHostClosedError) << true;
        QTest::newRow("socket timeout") << transport(QNetworkReply::TimeoutError) << true;
        QTest::newRow("our timeout") << transport(QNetworkReply::OperationCanceledError, true) << true;
        QTest::newRow("TLS failed") << transport(QNetworkReply::SslHandshakeFailedError) << true;
        QTest::newRow("cancelled transfer") << transport(QNetworkReply::OperationCanceledError) << false;
        QTest::newRow("protocol failure") << transport(QNetworkReply::ProtocolFailure) << false;
        QTest::newRow("too many redirects") << transport(QNetworkReply::TooManyRedirectsError) << false;
        QTest::newRow("cancellation") << StreamFailure(StreamCancelled()) << false;
        QTest::newRow("engine error") << StreamFailure(EngineError::unreachable("h", false)) << false;
    }

    void whichErrorsAreConnectivityErrors()
    {
        QFETCH(StreamFailure, failure);
        QFETCH(bool, connectivity);
        QCOMPARE(isConnectivityError(failure), connectivity);
    }
};

QTEST_GUILESS_MAIN(TestEngineSession)
#include "test_engine_session.moc"
