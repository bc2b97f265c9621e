/*
 * Builds the request for the messages service and reads its event stream. stream() hands the
 * result of makeRequest() and a new MessagesReader to streamCloudReply(), which runs the exchange;
 * a request that could not be built goes along as an error and comes out as the stream's one item.
 * The reader gathers lines into events, parseAnthropicEvent() sorts them, and flags kept in the
 * reader tell the exchange at the end whether the reply was complete.
 */
#include "engines/AnthropicEngine.h"

#include "engines/JsonMembers.h"
#include "model/SSEParser.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace scrivlet {

namespace {

const QString anthropicProvider = QStringLiteral("Anthropic");
// The extra room a model with an effort setting gets for its thinking.
constexpr qint64 effortTokenAllowance = 4096;

// Parser and flags build up over one reply, so each reply needs a reader of its own.
class MessagesReader : public CloudReplyReader
{
public:
    Step takeLine(QByteArrayView line) override
    {
        std::optional<SSEEvent> event = m_parser.feed(line);
        // Every data line closes its event, which keeps the event line before it with it.
        if (!event && line.startsWith("data:"))
            event = m_parser.feed({});
        if (!event)
            return {};
        Expected<AnthropicEvent, EngineError> reading = parseAnthropicEvent(event->data);
        if (!reading)
            return {.error = reading.error()};
        switch (reading->kind) {
        case AnthropicEvent::Kind::Text:
            m_receivedAny = true;
            return {.piece = std::move(reading->text)};
        // Only noted, not an end: reading goes on to the stop event, which alone marks the reply
        // as ended. endOfReply() then reports the limit.
        case AnthropicEvent::Kind::MaxTokensStop:
            m_stoppedAtLimit = true;
            return {};
        case AnthropicEvent::Kind::Stop:
            m_saidItEnded = true;
            return {.stop = true};
        case AnthropicEvent::Kind::Ignore:
            return {};
        }
        return {};
    }

private:
    SSEParser m_parser;
};

} // namespace

std::unique_ptr<CloudReplyReader> makeMessagesReader()
{
    return std::make_unique<MessagesReader>();
}

AnthropicEngine::AnthropicEngine(QString baseUrl, QString apiKey, QString model)
    : m_baseUrl(std::move(baseUrl))
    , m_apiKey(std::move(apiKey))
    , m_model(std::move(model))
{ }

TextStream AnthropicEngine::stream(GenerationRequest request, CancelToken token)
{
    return streamCloudReply(makeRequest(request), makeMessagesReader(),
        CloudPeer {anthropicProvider, hostForErrors(m_baseUrl), false}, std::move(token));
}

Expected<CloudRequest, EngineError> AnthropicEngine::makeRequest(const GenerationRequest& request) const
{
    const Expected<QUrl, EngineError> url = endpointUrl(m_baseUrl, u"/messages");
    if (!url)
        return url.error();
    QNetworkRequest httpRequest(*url);
    httpRequest.setTransferTimeout(int(engineRequestTimeout.count()));
    httpRequest.setRawHeader("Content-Type", "application/json");
    // Sent also when empty; a null value would drop the header.
    httpRequest.setRawHeader("x-api-key", m_apiKey.isEmpty() ? QByteArray("") : m_apiKey.toUtf8());
    httpRequest.setRawHeader("anthropic-version", "2023-06-01");

    // Thinking gets its room on top of what the caller asked for: a request for 1000 tokens is
    // sent as 5096 with an effort setting, and as 1000 without.
    const bool effort = usesEffortConfig(m_model);
    nlohmann::json body = {
        {"model", m_model.toStdString()},
        {"max_tokens", effort ? request.maxTokens + effortTokenAllowance : request.maxTokens},
        {"stream", true},
        {"system", request.system.toStdString()},
        {"messages", nlohmann::json::array({{{"role", "user"}, {"content", request.user.toStdString()}}})},
    };
    if (effort)
        body["output_config"] = {{"effort", "low"}};
    else
        body["temperature"] = request.temperature;
    return CloudRequest {httpRequest, QByteArray::fromStdString(body.dump())};
}

Expected<AnthropicEvent, EngineError> parseAnthropicEvent(QByteArrayView data)
{
    const auto parsed = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    const nlohmann::json* event = &parsed;
    const nlohmann::json* type = jsonMember(event, "type");
    // An event without a type, like one of an unknown type further down, is ignored and does not
    // end the reply. The string check must stay before get_ref(), which throws on another kind.
    if (!type || !type->is_string())
        return AnthropicEvent();
    const std::string& name = type->get_ref<const std::string&>();
    if (name == "content_block_delta") {
        // Other kinds of delta are ignored, so only the text meant for the reader gets through.
        const nlohmann::json* delta = jsonMember(event, "delta");
        std::optional<QString> text = jsonString(delta, "text");
        if (jsonStringIs(delta, "type", "text_delta") && text)
            return AnthropicEvent {AnthropicEvent::Kind::Text, std::move(*text)};
        return AnthropicEvent();
    }
    if (name == "message_delta") {
        // Other stop reasons need no action, as message_stop ends the reply.
        if (jsonStringIs(jsonMember(event, "delta"), "stop_reason", "max_tokens"))
            return AnthropicEvent {AnthropicEvent::Kind::MaxTokensStop};
        return AnthropicEvent();
    }
    if (name == "message_stop")
        return AnthropicEvent {AnthropicEvent::Kind::Stop};
    if (name == "error") {
        const nlohmann::json* error = jsonMember(event, "error");
        return EngineError::http(jsonStringIs(error, "type", "overloaded_error") ? 529 : 500,
            jsonString(error, "message").value_or(QStringLiteral("Something went wrong.")), anthropicProvider);
    }
    return AnthropicEvent();
}

bool usesEffortConfig(const QString& model)
{
    // The minor number is a single digit with no digit after it. "claude-opus-4-7" gives 4 and 7;
    // in a name with an eight-digit suffix after "claude-sonnet-4-", the suffix is not taken for a
    // minor number.
    static const QRegularExpression named(QStringLiteral(R"(^claude-(opus|sonnet|haiku)-(\d+)(?:-(\d)(?!\d))?)"));
    static const QRegularExpression older(QStringLiteral(R"(^claude-(\d|instant))"));
    const QString lowered = model.toLower();
    // Searched for anywhere, so a prefix before "claude-" does not matter; the patterns then match
    // from there.
    const qsizetype start = lowered.indexOf(QStringLiteral("claude-"));
    if (start < 0)
        return false;
    const QString name = lowered.sliced(start);
    const QRegularExpressionMatch match = named.match(name);
    if (match.hasMatch()) {
        bool converts = false;
        const int major = match.captured(2).toInt(&converts);
        // The pattern ensures digits, so this fails only for a number too large for int, which
        // counts as newer.
        if (!converts)
            return true;
        // A missing minor number reads as 0, so "claude-opus-4" is 4.0 and keeps the temperature.
        const int minor = match.captured(3).toInt();
        return major > 4 || (major == 4 && minor > 6);
    }
    // "claude-3-5-sonnet" and "claude-instant-1" end here as older; a name neither pattern knows
    // counts as new.
    return !older.match(name).hasMatch();
}

} // namespace scrivlet
