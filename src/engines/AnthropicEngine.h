#pragma once

#include "engines/CloudExchange.h"
#include "model/TextEngine.h"

namespace scrivlet {

// A streamed reply from the Anthropic messages service. The provider store builds one per run, only
// when a key is saved.
class AnthropicEngine : public TextEngine
{
public:
    AnthropicEngine(QString baseUrl, QString apiKey, QString model);

    TextStream stream(GenerationRequest request, CancelToken token) override;

    // POST <base>/messages with the headers Content-Type, x-api-key (also when empty) and
    // anthropic-version, in that order, and a compact JSON body. The newer models get the low
    // effort setting and room for their thinking instead of a temperature.
    Expected<CloudRequest, EngineError> makeRequest(const GenerationRequest& request) const;

    const QString& baseUrl() const { return m_baseUrl; }
    const QString& apiKey() const { return m_apiKey; }
    const QString& model() const { return m_model; }

private:
    QString m_baseUrl;
    QString m_apiKey;
    QString m_model;
};

// The reading of one event of the stream.
struct AnthropicEvent
{
    enum class Kind { Text, MaxTokensStop, Stop, Ignore };
    Kind kind = Kind::Ignore;
    QString text;

    bool operator==(const AnthropicEvent&) const = default;
};

// Text deltas, the "max_tokens" stop reason and the end of the message; an "error" event is
// EngineError::http (529 when the service is overloaded, else 500).
Expected<AnthropicEvent, EngineError> parseAnthropicEvent(QByteArrayView data);

// The reader of a messages event stream.
std::unique_ptr<CloudReplyReader> makeMessagesReader();

// True for the Claude models that take an effort setting rather than a temperature: Opus, Sonnet
// and Haiku from version 4.7 on, and any later naming the older patterns do not cover.
bool usesEffortConfig(const QString& model);

} // namespace scrivlet
