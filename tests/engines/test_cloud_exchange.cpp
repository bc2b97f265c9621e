// How a cloud exchange ends when the transfer fails: a server that never answered could not be
// reached, one that had begun its reply could.
#include "engines/CloudExchange.h"
#include "support/LoopbackHttpServer.h"
#include "support/StreamRecording.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace scrivlet;
using namespace scrivlet::test;

Q_DECLARE_METATYPE(scrivlet::StreamFailure)
Q_DECLARE_METATYPE(scrivlet::test::LoopbackResponse)

namespace {

// Every "data: " line is a piece; "data: [DONE]" ends the reply.
class DataLineReader : public CloudReplyReader
{
public:
    // Handles one line of the reply. Lines without the prefix, such as the blank ones between
    // events, give an empty step and leave the state alone.
    Step takeLine(QByteArrayView line) override
    {
        Step step;
        if (!line.startsWith("data: "))
            return step;
        // Six is the length of "data: ", so "data: one" leaves "one".
        const QByteArrayView data = line.sliced(6);
        if (data == "[DONE]") {
            // The flag records that the server itself announced the end, which a connection that
            // merely stops does not do.
            m_saidItEnded = true;
            step.stop = true;
            return step;
        }
        // Set for data lines but not for the end marker, so a reply made of [DONE] alone does not
        // count as having brought anything.
        m_receivedAny = true;
        step.piece = QString::fromUtf8(data);
        return step;
    }
};

// Reads a whole exchange with `request` into `recording`.
QCoro::Task<> exchange(StreamRecording& recording, CloudRequest request)
{
    {
        // The stream lives in the inner block, so it is destroyed before done is set and a test
        // that sees done finds the exchange closed. The names given to the peer are the ones the
        // messages show.
        TextStream stream = streamCloudReply(request, std::make_unique<DataLineReader>(),
            CloudPeer(QStringLiteral("Acme AI"), QStringLiteral("127.0.0.1"), true), CancelToken());
        QCORO_FOREACH(const StreamItem& item, stream)
        {
            if (const auto* failure = std::get_if<StreamFailure>(&item)) {
                // A failure ends the reading, and the pieces that came before it stay in the
                // recording.
                recording.failure = *failure;
                break;
            }
            recording.pieces.append(std::get<QString>(item));
        }
    }
    recording.done = true;
}

} // namespace

class TestCloudExchange : public QObject
{
    Q_OBJECT

private slots:
    // Each row makes one limit short and leaves the other at 60 seconds. That is longer than the
    // 30 seconds the test waits, so the short limit has to be the one that ends the exchange.
    void failuresSayWhetherTheServerAnswered_data()
    {
        QTest::addColumn<LoopbackResponse>("response");
        QTest::addColumn<int>("waitMilliseconds"); // the longest wait for more data
        QTest::addColumn<int>("totalMilliseconds"); // the longest the whole exchange may take
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("message");

        QTest::newRow("silent before answering")
            << LoopbackResponse::silence() << 300 << 60'000 << false
            << QStringLiteral("Couldn’t reach 127.0.0.1. Make sure the server is running.");

        // One line arrives and then nothing, so the 300 milliseconds without data run out after
        // the reply has begun. That changes the message from an unreachable server to an
        // incomplete reply.
        LoopbackResponse stalls = LoopbackResponse::eventStream({"data: one"});
        stalls.framing = LoopbackResponse::Framing::Chunked;
        stalls.ending = LoopbackResponse::Ending::Hang;
        QTest::newRow("silent in the middle of the reply")
            << stalls << 300 << 60'000 << true
            << QStringLiteral("The reply from Acme AI stopped before it was complete. Try again.");

        LoopbackResponse endless = LoopbackResponse::eventStream({"data: one"});
        // A line every 20 milliseconds keeps the wait for data from running out. The total of 500
        // milliseconds has to stop it, after about 25 lines at most.
        endless.body.first().delay = 20ms;
        endless.framing = LoopbackResponse::Framing::Chunked;
        endless.ending = LoopbackResponse::Ending::Repeat;
        QTest::newRow("still sending when the time is up")
            << endless << 60'000 << 500 << true
            << QStringLiteral("The reply from Acme AI took too long, so it was stopped. Nothing was changed.");
    }

    void failuresSayWhetherTheServerAnswered()
    {
        QFETCH(LoopbackResponse, response);
        QFETCH(int, waitMilliseconds);
        QFETCH(int, totalMilliseconds);
        QFETCH(bool, answered);
        QFETCH(QString, message);
        LoopbackHttpServer server;
        server.respondWith(response);
        QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/chat")));
        // This limit starts afresh whenever bytes move, so it measures silence and not the length
        // of the exchange.
        request.setTransferTimeout(waitMilliseconds);
        // The limit for the whole exchange travels beside the network request, because the
        // transfer timeout cannot express it.
        CloudRequest cloudRequest {request, "{}", std::chrono::milliseconds(totalMilliseconds)};
        StreamRecording recording;
        // The task runs on through the event loop, which the next line keeps turning until the
        // recording is done.
        exchange(recording, cloudRequest);
        QTRY_VERIFY_WITH_TIMEOUT(recording.done, 30'000);
        QVERIFY(recording.failure);
        QCOMPARE(userMessage(*recording.failure), message);
        // What came before the failure was delivered.
        QCOMPARE(!recording.pieces.isEmpty(), answered);
        // The number of pieces depends on timing in the repeating row, so just the first one is
        // compared.
        QVERIFY(recording.pieces.isEmpty() || recording.pieces.first() == u"one");
    }
};

QTEST_GUILESS_MAIN(TestCloudExchange)
#include "test_cloud_exchange.moc"
