/*
 * Builds the chat-completions request and turns the lines of the streamed answer into text.
 * stream() hands the request, a new reader and the peer's details to streamCloudReply. The reader
 * passes each line through its SSE parser, then reads the resulting JSON with parseChatChunk for
 * text or an error and with finishReason for the end. What it learns about the end of the reply
 * stays in flags that outlast the single step.
 */
#include "engines/OpenAICompatibleEngine.h"

#include "engines/JsonMembers.h"
#include "model/SSEParser.h"

namespace scrivlet {

namespace {

const nlohmann::json* firstChoice(const nlohmann::json& chunk)
{
    // The result points into `chunk` and is good only while that chunk lives; null covers both a
    // missing and an empty list.
    const nlohmann::json* choices = jsonObjectArray(&chunk, "choices");
    return choices && !choices->empty() ? &choices->front() : nullptr;
}

class ChatCompletionReader : public CloudReplyReader
{
public:
    explicit ChatCompletionReader(QString provider)
        : m_provider(std::move(provider))
    { }

    Step takeLine(QByteArrayView line) override
    {
        // A blank line is what closes an SSE event, so feeding one after a line that gave no event
        // releases its data at once. Each data line is thus read as a whole chunk, without waiting
        // for the next line.
        std::optional<SSEEvent> event = m_parser.feed(line);
        if (!event)
            event = m_parser.feed({});
        if (!event)
            return {};
        if (event->data == "[DONE]") {
            m_saidItEnded = true;
            return {.stop = true};
        }
        // With exceptions turned off, malformed JSON gives a discarded value, which is not an
        // object, so the line is skipped and the stream goes on.
        const auto chunk = nlohmann::json::parse(event->data.cbegin(), event->data.cend(), nullptr, false);
        if (!chunk.is_object())
            return {};
        Expected<std::optional<QString>, EngineError> piece = parseChatChunk(chunk, m_provider);
        if (!piece)
            return {.error = piece.error()};
        // Any finish reason ends the reply, though usage and "[DONE]" may still follow.
        const std::optional<std::string> reason = finishReason(chunk);
        // Kept once set: a later chunk without a reason, such as one with usage only, must not
        // clear it.
        m_saidItEnded = m_saidItEnded || reason.has_value();
        if (reason == "length")
            m_stoppedAtLimit = true;
        // Tested after the finish reason, because a closing chunk often has no text: an empty
        // delta with "length" must still set both flags above.
        if (!piece->has_value() || (*piece)->isEmpty())
            return {};
        m_receivedAny = true;
        return {.piece = std::move(*piece)};
    }

private:
    QString m_provider;
    SSEParser m_parser;
};

} // namespace

std::unique_ptr<CloudReplyReader> makeChatCompletionReader(const QString& provider)
{
    return std::make_unique<ChatCompletionReader>(provider);
}

OpenAICompatibleEngine::OpenAICompatibleEngine(QString providerName, QString baseUrl, std::optional<QString> apiKey,
    QString model, QMap<QString, QString> extraHeaders, bool isLocalServer, bool sendsTemperature)
    : m_providerName(std::move(providerName))
    , m_baseUrl(std::move(baseUrl))
    , m_apiKey(std::move(apiKey))
    , m_model(std::move(model))
    , m_extraHeaders(std::move(extraHeaders))
    , m_isLocalServer(isLocalServer)
    , m_sendsTemperature(sendsTemperature)
{ }

TextStream OpenAICompatibleEngine::stream(GenerationRequest request, CancelToken token)
{
    // A bad base URL is not handled here: makeRequest's error travels inside the Expected.
    return streamCloudReply(makeRequest(request), makeChatCompletionReader(m_providerName),
        CloudPeer {m_providerName, hostForErrors(m_baseUrl), m_isLocalServer}, std::move(token));
}

Expected<CloudRequest, EngineError> OpenAICompatibleEngine::makeRequest(const GenerationRequest& request) const
{
    const Expected<QUrl, EngineError> url = endpointUrl(m_baseUrl, u"/chat/completions");
    if (!url)
        return url.error();
    QNetworkRequest httpRequest(*url);
    httpRequest.setTransferTimeout(int(engineRequestTimeout.count()));
    httpRequest.setRawHeader("Content-Type", "application/json");
    httpRequest.setRawHeader("Accept", "text/event-stream");
    if (m_apiKey && !m_apiKey->isEmpty())
        httpRequest.setRawHeader("Authorization", "Bearer " + m_apiKey->toUtf8());
    // setRawHeader replaces a header of the same name, so an extra header wins over the ones set
    // above.
    for (auto header = m_extraHeaders.cbegin(); header != m_extraHeaders.cend(); ++header)
        httpRequest.setRawHeader(header.key().toUtf8(), header.value().toUtf8());

    nlohmann::json body = {
        {"model", m_model.toStdString()},
        {"stream", true},
        {"messages",
            nlohmann::json::array({
                {{"role", "system"}, {"content", request.system.toStdString()}},
                {{"role", "user"}, {"content", request.user.toStdString()}},
            })},
    };
    if (m_sendsTemperature)
        body["temperature"] = request.temperature;
    return CloudRequest {httpRequest, QByteArray::fromStdString(body.dump())};
}

Expected<std::optional<QString>, EngineError> parseChatChunk(const nlohmann::json& chunk, const QString& provider)
{
    // Looked at before the choices, so an error wins over text in the same chunk. An "error" that
    // is null or a plain string does not count.
    if (const nlohmann::json* error = jsonMember(&chunk, "error"); error && error->is_object()) {
        const int status = jsonInt(error, "code").value_or(500);
        const QString message = jsonString(error, "message").value_or(QStringLiteral("Something went wrong."));
        return EngineError::http(status, message, provider);
    }
    const nlohmann::json* choice = firstChoice(chunk);
    if (!choice)
        return std::optional<QString>();
    // The first holder with a string wins, even an empty one: a delta whose content is "" ends the
    // search, and the message is not tried.
    for (const char* holder : {"delta", "message"}) {
        if (std::optional<QString> content = jsonString(jsonMember(choice, holder), "content"))
            return content;
    }
    return jsonString(choice, "text");
}

std::optional<std::string> finishReason(const nlohmann::json& chunk)
{
    const nlohmann::json* choice = firstChoice(chunk);
    if (!choice)
        return std::nullopt;
    // Chunks in the middle of a reply usually carry null here; the string test keeps get() from
    // throwing on it.
    const nlohmann::json* reason = jsonMember(choice, "finish_reason");
    if (!reason || !reason->is_string())
        return std::nullopt;
    return reason->get<std::string>();
}

} // namespace scrivlet
