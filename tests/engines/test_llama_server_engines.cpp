// The cloud engines, the model listing and the reachability probe against a real llama-server on
// 127.0.0.1 serving a generated test model.

#include "engines/AnthropicEngine.h"
#include "engines/ModelListing.h"
#include "engines/OpenAICompatibleEngine.h"
#include "support/LlamaServerProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/StreamRecording.h"
#include "support/TestModels.h"

#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// Both servers are started with this key and the engines send it by default, so a request with any
// other key is refused.
const QString apiKey = QStringLiteral("test-key-5f2c");

// The default of 256 is above the limits of both servers, 64 and 8, so theirs apply first. A test
// that wants the request's own limit to act passes a number below 8.
GenerationRequest sampleRequest(qint64 maxTokens = 256)
{
    return {
        .system = "Fix the spelling.", .user = "Teh cat sat on teh mat.", .temperature = 0.2, .maxTokens = maxTokens};
}

// "LM Studio" is the provider name that the engine puts at the start of its error messages, which
// the wrong-key test compares.
OpenAICompatibleEngine openAIEngine(const QString& baseUrl, const QString& key = apiKey)
{
    return OpenAICompatibleEngine("LM Studio", baseUrl, key, LlamaServerProcess::modelName, {}, true, true);
}

// The outer optional says whether the fetch has finished, the Expected inside it whether it
// brought a list or a failure. The address is taken by value, so the coroutine keeps its own copy
// while suspended.
QCoro::Task<> fetchInto(std::optional<Expected<QList<RemoteModel>, StreamFailure>>& listing, QString baseUrl)
{
    listing = co_await fetchModels(ListingProvider {"lmstudio", "LM Studio", false, true}, baseUrl, apiKey);
}

// Empty means that no answer has come yet, which the tests must tell apart from an answer of
// false.
QCoro::Task<> probeInto(std::optional<bool>& reachable, QString baseUrl)
{
    reachable = co_await isReachable(baseUrl);
}

} // namespace

// The two server processes are started once and shared by the tests, which send them requests but
// do not change them. Each test makes its own engine and recording and waits on the event loop
// until the recording is done.
class TestLlamaServerEngines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Replies end after a few words with the first model; the second never ends its replies,
        // and the server stops it after eight tokens.
        m_endingServer = std::make_unique<LlamaServerProcess>(
            sharedTestModel({.endOfSequenceAllowed = true}), apiKey, QStringList {"-n", "64"});
        // An empty failure text means the server started. Otherwise the text becomes the test's
        // message, and Qt Test skips the test functions, which would have no server to talk to.
        QVERIFY2(m_endingServer->failure().isEmpty(), qPrintable(m_endingServer->failure()));
        m_endlessServer = std::make_unique<LlamaServerProcess>(sharedTestModel(), apiKey, QStringList {"-n", "8"});
        QVERIFY2(m_endlessServer->failure().isEmpty(), qPrintable(m_endlessServer->failure()));
    }

    void cleanupTestCase()
    {
        m_endingServer.reset();
        m_endlessServer.reset();
    }

    void openAIEngineStreamsAReplyToTheEnd()
    {
        OpenAICompatibleEngine engine = openAIEngine(m_endingServer->baseUrl());
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY_WITH_TIMEOUT(recording.done, 20'000);
        // A reply that ended by itself leaves no failure; one cut at a token limit would report
        // truncated.
        QCOMPARE(recording.failure, std::nullopt);
        QVERIFY(!recording.pieces.isEmpty());
        // Trimmed first, so a reply of nothing but white space does not pass.
        QVERIFY(!recording.text().trimmed().isEmpty());
    }

    void anthropicEngineStreamsAReplyToTheEnd()
    {
        AnthropicEngine engine(m_endingServer->baseUrl(), apiKey, LlamaServerProcess::modelName);
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY_WITH_TIMEOUT(recording.done, 20'000);
        QCOMPARE(recording.failure, std::nullopt);
        QVERIFY(!recording.text().trimmed().isEmpty());
    }

    void aWrongKeyIsRefused()
    {
        OpenAICompatibleEngine openAI = openAIEngine(m_endingServer->baseUrl(), "wrong-key");
        AnthropicEngine anthropic(m_endingServer->baseUrl(), "wrong-key", LlamaServerProcess::modelName);
        // Both engines must turn the refusal into the same kind of error, so they go through the
        // same checks; just the provider's name differs.
        for (TextEngine* engine : std::initializer_list<TextEngine*> {&openAI, &anthropic}) {
            StreamRecording recording;
            record(recording, *engine, sampleRequest());
            QTRY_VERIFY_WITH_TIMEOUT(recording.done, 20'000);
            QVERIFY(recording.failure.has_value());
            // A StreamFailure can also be a cancellation. The pointer is then null, and the next
            // check stops the test before it is used.
            const auto* error = std::get_if<EngineError>(&*recording.failure);
            QVERIFY(error);
            QCOMPARE(error->kind, EngineError::Kind::Http);
            QCOMPARE(error->status, 401);
            QVERIFY(!error->text.isEmpty());
            const QString provider = engine == &openAI ? QStringLiteral("LM Studio") : QStringLiteral("Anthropic");
            QCOMPARE(error->message(), provider + QStringLiteral(" didn’t accept your API key. ") + error->text);
            // The message includes text that came from the server, so this checks that the key is
            // not shown to the user along with it.
            QVERIFY(!error->message().contains("wrong-key"));
        }
    }

    // The request allows 256 tokens and the server stops at 8. The pieces sent until then are
    // still delivered, and the stream ends with truncated rather than as a complete reply.
    void theServersTokenLimitCutsTheOpenAIReplyShort()
    {
        OpenAICompatibleEngine engine = openAIEngine(m_endlessServer->baseUrl());
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY_WITH_TIMEOUT(recording.done, 20'000);
        QVERIFY(!recording.pieces.isEmpty());
        QCOMPARE(recording.failure, StreamFailure(EngineError::truncated()));
    }

    void maxTokensCutsTheAnthropicReplyShort()
    {
        AnthropicEngine engine(m_endlessServer->baseUrl(), apiKey, LlamaServerProcess::modelName);
        StreamRecording recording;
        // 4 is below the server's limit of 8, so here it is the request's own limit that cuts the
        // reply.
        record(recording, engine, sampleRequest(4));
        QTRY_VERIFY_WITH_TIMEOUT(recording.done, 20'000);
        QVERIFY(!recording.pieces.isEmpty());
        QCOMPARE(recording.failure, StreamFailure(EngineError::truncated()));
    }

    void theListingReturnsTheServedModel()
    {
        std::optional<Expected<QList<RemoteModel>, StreamFailure>> listing;
        fetchInto(listing, m_endingServer->baseUrl());
        QTRY_VERIFY_WITH_TIMEOUT(listing.has_value(), 20'000);
        // Must hold before the list is read: the double dereference below goes through the
        // optional and then through the Expected.
        QVERIFY(listing->hasValue());
        QStringList ids;
        for (const RemoteModel& model : **listing)
            ids.append(model.id);
        QVERIFY2(ids.contains(LlamaServerProcess::modelName), qPrintable(ids.join(", ")));
    }

    void theServerIsReachable()
    {
        std::optional<bool> reachable;
        probeInto(reachable, m_endingServer->baseUrl());
        QTRY_VERIFY_WITH_TIMEOUT(reachable.has_value(), 5000);
        QVERIFY(*reachable);
    }

    void aRefusedPortIsAStoppedLocalServer()
    {
        // Nothing listens on this port, so the connection is refused at once and the default time
        // limit is enough below.
        const QString baseUrl = QStringLiteral("http://127.0.0.1:%1/v1").arg(LoopbackHttpServer::unusedPort());
        OpenAICompatibleEngine engine = openAIEngine(baseUrl);
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY(recording.done);
        // The message names the host without the port, and advises starting the server instead of
        // showing a network error.
        QCOMPARE(userMessage(*recording.failure),
            QStringLiteral("Couldn’t reach 127.0.0.1. Make sure the server is running."));

        std::optional<bool> reachable;
        probeInto(reachable, baseUrl);
        // A refused connection is an answer too: the probe finishes with false and does not leave
        // the result empty.
        QTRY_VERIFY(reachable.has_value());
        QVERIFY(!*reachable);
    }

private:
    std::unique_ptr<LlamaServerProcess> m_endingServer;
    std::unique_ptr<LlamaServerProcess> m_endlessServer;
};

// The engines' network calls need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLlamaServerEngines)
#include "test_llama_server_engines.moc"
