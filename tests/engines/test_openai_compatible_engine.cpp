/*
 * Checks the engine for OpenAI-compatible chat servers against a scripted server on this machine.
 * A test prepares a LoopbackResponse, builds an engine for the server's address and runs one
 * request; record() gathers the pieces and the final failure, while completeInto() collects a
 * whole reply. The checks cover the request as sent, how event lines become pieces, and which
 * failure a stream ends with. Others make sure that endless, cancelled or abandoned replies let go
 * of their connection. Everything runs in the event loop, so a test waits for the recording to be
 * done before it looks at the results.
 */
#include "engines/OpenAICompatibleEngine.h"
#include "model/SSEParser.h"
#include "support/LoopbackHttpServer.h"
#include "support/StreamRecording.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// Builds one event line with a single choice, without the line break that ends it. Without
// `finish` the field is left out altogether, which is what a server sends in mid-reply; a null
// value is tested separately.
QByteArray contentChunk(const std::string& text, const char* finish = nullptr)
{
    nlohmann::json choice = {{"index", 0}, {"delta", {{"content", text}}}};
    if (finish)
        choice["finish_reason"] = finish;
    return "data: " + QByteArray::fromStdString(nlohmann::json {{"choices", {choice}}}.dump());
}

// The request is taken by value so that it lives in the coroutine's own frame; the engine and the
// result are references and have to outlive the call.
QCoro::Task<> completeInto(
    std::optional<Expected<QString, StreamFailure>>& result, TextEngine& engine, GenerationRequest request)
{
    result = co_await engine.complete(std::move(request), CancelToken());
}

// Sets maxTokens although no expected body contains a token limit: the whole-body comparisons
// below fail if the engine starts to send one.
GenerationRequest sampleRequest()
{
    return {.system = "Fix the text.", .user = "teh cat", .temperature = 0.3, .maxTokens = 512};
}

// The defaults describe a plain hosted service with a key, so a test spells out just what it
// changes. "Acme AI" is the name that the expected error texts repeat.
OpenAICompatibleEngine engineFor(const QString& baseUrl, std::optional<QString> key = QStringLiteral("sk-test"),
    bool sendsTemperature = true, QMap<QString, QString> extraHeaders = {}, const QString& model = "gpt-4.1-mini")
{
    return OpenAICompatibleEngine(
        "Acme AI", baseUrl, std::move(key), model, std::move(extraHeaders), false, sendsTemperature);
}

} // namespace

// Lets StreamFailure be a test data column. It stands outside the unnamed namespace because the
// macro has to be used at global scope.
Q_DECLARE_METATYPE(scrivlet::StreamFailure)

class TestOpenAICompatibleEngine : public QObject
{
    Q_OBJECT

private slots:
    void sendsTheChatCompletionsRequest()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream({contentChunk("the cat"), "data: [DONE]"}));
        // The address ends in a slash and a blank on purpose: both have to be trimmed before the
        // path is added, or the target would not be "/v1/chat/completions".
        OpenAICompatibleEngine engine = engineFor(server.baseUrl() + "/v1/ ", QStringLiteral("sk-test"), true,
            {{"HTTP-Referer", "https://scrivlet.app"}, {"X-Title", "Scrivlet"}});
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY(recording.done);
        QCOMPARE(recording.failure, std::nullopt);

        QCOMPARE(server.requests().size(), 1);
        const LoopbackRequest& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/v1/chat/completions"));
        QByteArrayList ours;
        const QByteArrayList expected {"Content-Type", "Accept", "Authorization", "HTTP-Referer", "X-Title"};
        // The network layer adds headers of its own, such as Host, so the list is reduced to the
        // engine's. What remains is compared as a list: a missing, repeated or reordered header
        // fails.
        for (const QByteArray& name : request.headerNames()) {
            if (expected.contains(name))
                ours.append(name);
        }
        QCOMPARE(ours, expected);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-test"));
        QCOMPARE(request.header("X-Title"), QByteArray("Scrivlet"));
        // Both sides are parsed, so key order and spacing don't matter, but any additional field
        // makes them differ.
        QVERIFY(nlohmann::json::parse(request.body.toStdString()) == nlohmann::json::parse(R"({
            "model": "gpt-4.1-mini", "stream": true, "temperature": 0.3,
            "messages": [{"role": "system", "content": "Fix the text."}, {"role": "user", "content": "teh cat"}]
        })"));
        QVERIFY(!request.body.contains('\n'));
    }

    void withoutTemperatureOrKeyTheBodyAndHeadersShrink_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::newRow("no key") << std::optional<QString>();
        // A key that is present but empty counts as none: sending it would give a bare "Bearer"
        // header in place of no Authorization at all.
        QTest::newRow("empty key") << std::optional<QString>(QString());
    }

    void withoutTemperatureOrKeyTheBodyAndHeadersShrink()
    {
        QFETCH(std::optional<QString>, key);
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream({contentChunk("x")}));
        OpenAICompatibleEngine engine = engineFor(server.baseUrl(), key, false);
        GenerationRequest request = sampleRequest();
        request.maxTokens = 16384;
        StreamRecording recording;
        record(recording, engine, request);
        QTRY_VERIFY(recording.done);
        const LoopbackRequest& sent = server.requests().first();
        QCOMPARE(sent.target, QByteArray("/chat/completions"));
        QVERIFY(!sent.headerNames().contains("Authorization"));
        const auto body = nlohmann::json::parse(sent.body.toStdString());
        QVERIFY(!body.contains("temperature"));
        // Just the model, the messages and the stream flag are left. The raised token limit leaves
        // no trace in the body either.
        QCOMPARE(body.size(), size_t(3));
    }

    void aBaseWithoutSchemeIsABadAddress_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::newRow("bare host and path") << QStringLiteral("api.example.com/v1");
        QTest::newRow("not the web") << QStringLiteral("file:///etc/");
        // A blank within the address is refused, whereas one at its end is trimmed, as the first
        // test shows.
        QTest::newRow("blank inside") << QStringLiteral("http://exa mple.com/v1");
    }

    void aBaseWithoutSchemeIsABadAddress()
    {
        QFETCH(QString, baseUrl);
        OpenAICompatibleEngine engine = engineFor(baseUrl);
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY(recording.done);
        // The error quotes the address as it was entered, not a tidied form of it, so the user
        // recognises what to correct.
        QCOMPARE(recording.failure, StreamFailure(EngineError::badUrl(baseUrl)));
    }

    // Each row gives the lines the server sends, the pieces expected from them, and how the stream
    // ends. Pieces delivered before a failure stay delivered, so a row can expect both.
    void streamedReplies_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("pieces");
        // The failure that ends the stream; a cancellation stands for none.
        QTest::addColumn<StreamFailure>("failure");
        const StreamFailure none = StreamCancelled();
        QTest::newRow("pieces in order") << QList<QByteArray> {contentChunk("Hel"), contentChunk("lo"), "data: [DONE]"}
                                         << QStringList {"Hel", "lo"} << none;
        // Covers what may stand between events: comments, blank lines, other fields, data that is
        // no JSON, and "[1,2]", which is valid JSON but no object. None of these ends the stream
        // or yields a piece.
        QTest::newRow("comments, blanks and other lines skipped") << QList<QByteArray> {": keep-alive", "",
            contentChunk("a"), "event: ping", "data: not json", "data: [1,2]", "id: 3", contentChunk("b"),
            "data: [DONE]"} << QStringList {"a", "b"} << none;
        QTest::newRow("empty content is never delivered")
            << QList<QByteArray> {contentChunk(""), contentChunk("a"), contentChunk(""), "data: [DONE]"}
            << QStringList {"a"} << none;
        QTest::newRow("message content and text")
            << QList<QByteArray> {R"(data: {"choices": [{"message": {"content": "m"}}]})",
                   R"(data: {"choices": [{"text": "t"}]})", R"(data: {"choices": []})", "data: [DONE]"}
            << QStringList {"m", "t"} << none;
        // Whatever follows "[DONE]" is left alone, so neither the late piece nor the error object
        // after it may show in the result.
        QTest::newRow("done stops the reading")
            << QList<QByteArray> {contentChunk("a"), "data: [DONE]", contentChunk("late"), R"(data: {"error": {}})"}
            << QStringList {"a"} << none;
        // Some servers close without "[DONE]". A finish reason is enough to call the reply
        // complete, and the text in that same event still counts.
        QTest::newRow("finish reason without done")
            << QList<QByteArray> {contentChunk("a"), contentChunk("b", "stop")} << QStringList {"a", "b"} << none;
        QTest::newRow("finish reason, then usage and done") << QList<QByteArray> {contentChunk("a", "stop"),
            R"(data: {"choices": [], "usage": {"total_tokens": 9}})", "data: [DONE]"}
                                                            << QStringList {"a"} << none;
        // A server that closes the body before saying the reply is complete cut it off; it was
        // reached, so the failure says the reply stopped, not that the server is out of reach.
        const StreamFailure cutOff
            = EngineError::generationFailed("The reply from Acme AI stopped before it was complete. Try again.");
        QTest::newRow("cut off: neither done nor finish reason")
            << QList<QByteArray> {contentChunk("Hello"), contentChunk(" Cut")} << QStringList {"Hello", " Cut"}
            << cutOff;
        QTest::newRow("cut off before any piece")
            << QList<QByteArray> {R"(data: {"choices": [{"delta": {"role": "assistant"}}]})"} << QStringList {}
            << cutOff;
        QTest::newRow("cut off: a null finish reason is none")
            << QList<QByteArray> {R"(data: {"choices": [{"delta": {"content": "a"}, "finish_reason": null}]})"}
            << QStringList {"a"} << cutOff;
        QTest::newRow("only role deltas")
            << QList<QByteArray> {R"(data: {"choices": [{"delta": {"role": "assistant"}}]})", "data: [DONE]"}
            << QStringList {} << (StreamFailure(EngineError::emptyReply()));
        QTest::newRow("length finish after pieces")
            << QList<QByteArray> {contentChunk("a"), contentChunk("b", "length"), "data: [DONE]"}
            << QStringList {"a", "b"} << (StreamFailure(EngineError::truncated()));
        // Having no text outweighs being cut at the length limit: with nothing to show, the
        // failure is the empty reply rather than the truncated one.
        QTest::newRow("length finish without pieces") << QList<QByteArray> {contentChunk("", "length"), "data: [DONE]"}
                                                      << QStringList {} << (StreamFailure(EngineError::emptyReply()));
        QTest::newRow("error object with code and message")
            << QList<QByteArray> {contentChunk("a"), R"(data: {"error": {"code": 429, "message": "Slow down"}})"}
            << QStringList {"a"} << (StreamFailure(EngineError::http(429, "Slow down", "Acme AI")));
        // A code that is no number can't serve as an HTTP status, so 500 takes its place while the
        // server's message is kept.
        QTest::newRow("error code that is a string")
            << QList<QByteArray> {R"(data: {"error": {"code": "rate_limit", "message": "Slow down"}})"}
            << QStringList {} << (StreamFailure(EngineError::http(500, "Slow down", "Acme AI")));
        // 4294967725 is 2^32 + 429. Cut down to 32 bits it would pass for status 429, so the range
        // has to be checked before the conversion; out of range, it becomes 500.
        QTest::newRow("error code beyond an int")
            << QList<QByteArray> {R"(data: {"error": {"code": 4294967725, "message": "Odd"}})"} << QStringList {}
            << (StreamFailure(EngineError::http(500, "Odd", "Acme AI")));
        // The same trap from below: -4294966867 + 2^32 is 429 again.
        QTest::newRow("error code far below an int")
            << QList<QByteArray> {R"(data: {"error": {"code": -4294966867, "message": "Odd"}})"} << QStringList {}
            << (StreamFailure(EngineError::http(500, "Odd", "Acme AI")));
        QTest::newRow("error without message")
            << QList<QByteArray> {R"(data: {"error": {"code": 503}})"} << QStringList {}
            << (StreamFailure(EngineError::http(503, "Something went wrong.", "Acme AI")));
        QTest::newRow("error that is a string is ignored")
            << QList<QByteArray> {R"(data: {"error": "odd", "choices": [{"delta": {"content": "a"}}]})", "data: [DONE]"}
            << QStringList {"a"} << none;
    }

    void streamedReplies()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, pieces);
        QFETCH(StreamFailure, failure);
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::eventStream(lines));
        OpenAICompatibleEngine engine = engineFor(server.baseUrl());
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY(recording.done);
        QCOMPARE(recording.pieces, pieces);
        // A stream that ends well has no failure, and the data column can't be empty, so
        // StreamCancelled fills in on both sides. No row cancels its request.
        QCOMPARE(recording.failure.value_or(StreamCancelled()), failure);
    }

    void linesAndCharactersSplitAnywhere()
    {
        // The body "data: {…"café"…}\r\n\r\ndata: {…"!"…}" cut inside a character, between CR and
        // LF, and the last event, which ends the reply, without a line break at all.
        const QByteArray first = contentChunk("café €");
        const qsizetype cut = first.indexOf("\xC3") + 1;
        LoopbackResponse response;
        response.framing = LoopbackResponse::Framing::Chunked;
        // The pause keeps the CR and the LF from arriving together. The reader has to remember the
        // CR, so that the LF after it is not taken for another line end.
        response.body = {{first.left(cut)}, {first.mid(cut) + "\r"}, {"\n\r\n", std::chrono::milliseconds(20)},
            {contentChunk("!", "stop")}};
        LoopbackHttpServer server;
        server.respondWith(response);
        OpenAICompatibleEngine engine = engineFor(server.baseUrl());
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY(recording.done);
        QCOMPARE(recording.pieces, (QStringList {"café €", "!"}));
        QCOMPARE(recording.failure, std::nullopt);
    }

    void errorStatusesCarryTheBodysMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("401 JSON") << 401 << QByteArray(R"({"error": {"message": "Invalid API key", "code": 401}})")
                                  << QStringLiteral("Invalid API key");
        // Servers differ in where they put the text: within an error object, in a top-level
        // "detail", or as plain text, whose final line break is dropped.
        QTest::newRow("404 detail") << 404 << QByteArray(R"({"detail": "Model not found"})")
                                    << QStringLiteral("Model not found");
        QTest::newRow("429 text") << 429 << QByteArray("Too many requests\n") << QStringLiteral("Too many requests");
        // Without a body the message is empty, and the status alone has to carry the error.
        QTest::newRow("500 empty") << 500 << QByteArray() << QString();
    }

    void errorStatusesCarryTheBodysMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::json(status, body));
        OpenAICompatibleEngine engine = engineFor(server.baseUrl(), QStringLiteral("sk-secret-key"));
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY(recording.done);
        QCOMPARE(recording.failure, StreamFailure(EngineError::http(status, message, "Acme AI")));
        // The key was sent with the request, so the text shown to the user is checked for it. The
        // comparison before this line has already made sure that a failure exists to be read.
        QVERIFY(!userMessage(*recording.failure).contains("sk-secret-key"));
    }

    void aHugeErrorBodyIsReadOnlyInPart()
    {
        // A JSON message past the first 16,385 bytes is never seen: the body reads as cut-off text.
        const QByteArray body = QByteArray::fromStdString(
            nlohmann::json {{"padding", std::string(20'000, 'p')}, {"message", "late"}}.dump());
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::json(502, body));
        OpenAICompatibleEngine engine = engineFor(server.baseUrl());
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY(recording.done);
        // JSON that is cut off can't be parsed, so it is quoted as plain text, shortened to 300
        // characters. The body is pure ASCII, which makes 300 bytes and 300 characters the same.
        QCOMPARE(
            recording.failure, StreamFailure(EngineError::http(502, QString::fromUtf8(body.left(300)), "Acme AI")));
    }

    // A body that never ends its line is no event stream: the reader stops rather than keep it.
    void aReplyLineWithoutEndIsStopped()
    {
        LoopbackHttpServer server;
        LoopbackResponse response;
        response.headers = {{"Content-Type", "text/event-stream"}};
        response.framing = LoopbackResponse::Framing::UntilClose;
        const QByteArray piece(1 << 20, 'x');
        // Adds pieces of 1 MiB until their sum exceeds longestLine, so the limit is passed
        // whatever its value. The pieces share one buffer, as QByteArray copies are shared until
        // changed.
        for (qsizetype sent = 0; sent <= SSELineSplitter::longestLine; sent += piece.size())
            response.body.append({piece});
        // The connection stays open after the last piece. The stream can therefore end only by the
        // engine's own decision, not because the body is over.
        response.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(response);
        OpenAICompatibleEngine engine = engineFor(server.baseUrl());
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY_WITH_TIMEOUT(recording.done, 60'000);
        QCOMPARE(recording.failure,
            StreamFailure(EngineError::generationFailed(
                QStringLiteral("Acme AI sent a reply that isn’t a stream of events, so it was stopped."))));
    }

    void unreachableOnlyWhenTheServerNeverAnswered()
    {
        // Built by hand, since engineFor() passes false for the argument before the last. Here it
        // is true, as in the expected error, whose text asks whether the server is running.
        // Nothing listens on the port, so the connection is refused.
        OpenAICompatibleEngine refused("Ollama",
            QStringLiteral("http://127.0.0.1:%1/v1").arg(LoopbackHttpServer::unusedPort()), std::nullopt, "llama3.2",
            {}, true, true);
        StreamRecording refusedRecording;
        record(refusedRecording, refused, sampleRequest());
        QTRY_VERIFY(refusedRecording.done);
        QCOMPARE(refusedRecording.failure, StreamFailure(EngineError::unreachable("127.0.0.1", true)));
        QCOMPARE(userMessage(*refusedRecording.failure),
            QStringLiteral("Couldn’t reach 127.0.0.1. Make sure the server is running."));

        // A server that answered was reached: a body promised longer than what arrives is a
        // reply cut short.
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({contentChunk("a")});
        response.framing = LoopbackResponse::Framing::UntilClose;
        // Promises 100,000 bytes, while a single short event is sent before the connection drops.
        // The network layer reports an error for that, which must not be mistaken for a server out
        // of reach: the piece "a" had arrived.
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Length", "100000"));
        response.ending = LoopbackResponse::Ending::Drop;
        server.respondWith(response);
        OpenAICompatibleEngine engine = engineFor(server.baseUrl());
        StreamRecording recording;
        record(recording, engine, sampleRequest());
        QTRY_VERIFY(recording.done);
        QCOMPARE(recording.pieces, QStringList {"a"});
        QCOMPARE(recording.failure, StreamFailure(replyStoppedEarly("Acme AI")));
    }

    // A reply that never ends is read only up to its limit (the connection test's way); the server
    // is left behind, never read to the transfer's time limit.
    void anEndlessReplyStopsAtItsLimit()
    {
        LoopbackHttpServer server;
        // Every repeat is a valid event with 8,192 letters, so neither the line limit nor a
        // parsing error can stop the reply, just its total length.
        LoopbackResponse endless = LoopbackResponse::eventStream({contentChunk(std::string(8192, 'a'))});
        endless.framing = LoopbackResponse::Framing::Chunked;
        endless.ending = LoopbackResponse::Ending::Repeat;
        server.respondWith(endless);
        OpenAICompatibleEngine engine = engineFor(server.baseUrl());
        std::optional<Expected<QString, StreamFailure>> result;
        // Goes through complete(), which gathers the reply into one string and so needs a limit.
        completeInto(result, engine, sampleRequest());
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60'000);
        QVERIFY(!*result);
        QCOMPARE(result->error(), StreamFailure(replyTooLong()));
        // The error alone would not show that the transfer ended; the closed connection does.
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void cancellingStopsTheRequest()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({contentChunk("a")});
        // Keeps the reply open after its first event, so the stream is still waiting for more when
        // the token is cancelled.
        response.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(response);
        OpenAICompatibleEngine engine = engineFor(server.baseUrl());
        CancelToken token;
        StreamRecording recording;
        record(recording, engine, sampleRequest(), token);
        // Cancelling before this piece arrives would test a request that had not begun to stream.
        // `done` can't be awaited here, because the server never finishes.
        QTRY_COMPARE(recording.pieces, QStringList {"a"});
        token.cancel();
        QTRY_VERIFY(recording.done);
        QCOMPARE(recording.failure, StreamFailure(StreamCancelled()));
        QTRY_COMPARE(server.openConnections(), 0);
    }

    void droppingTheStreamStopsTheRequest()
    {
        LoopbackHttpServer server;
        LoopbackResponse response = LoopbackResponse::eventStream({contentChunk("a"), contentChunk("b")});
        response.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(response);
        OpenAICompatibleEngine engine = engineFor(server.baseUrl());
        StreamRecording recording;
        // The last argument ends the recording after one piece although the server sends two. The
        // token is not cancelled, so the closed connection below is due to the stream being
        // dropped.
        record(recording, engine, sampleRequest(), CancelToken(), 1);
        QTRY_VERIFY(recording.done);
        QCOMPARE(recording.pieces, QStringList {"a"});
        QTRY_COMPARE(server.openConnections(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOpenAICompatibleEngine)
#include "test_openai_compatible_engine.moc"
