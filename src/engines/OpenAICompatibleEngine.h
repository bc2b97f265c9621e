#pragma once

#include "engines/CloudExchange.h"
#include "model/TextEngine.h"

#include <QMap>

#include <nlohmann/json_fwd.hpp>

namespace scrivlet {

// A streamed reply from any service that speaks the chat-completions dialect: the catalog's
// OpenAI-style providers, local servers such as Ollama and LM Studio, and the user's own APIs.
// The provider store builds one per run.
class OpenAICompatibleEngine : public TextEngine
{
public:
    // `providerName` names the provider in errors; `baseUrl` is kept as stored and trimmed only to
    // build the endpoint; an absent or empty `apiKey` sends no key; `extraHeaders` go on every
    // request; `isLocalServer` picks the wording of an unreachable server; `sendsTemperature` says
    // whether the body carries the temperature.
    OpenAICompatibleEngine(QString providerName, QString baseUrl, std::optional<QString> apiKey, QString model,
        QMap<QString, QString> extraHeaders, bool isLocalServer, bool sendsTemperature);

    TextStream stream(GenerationRequest request, CancelToken token) override;

    // POST <base>/chat/completions with the headers Content-Type, Accept, Authorization (only with
    // a key) and the extra headers, in that order, and a compact JSON body of the model, the two
    // messages, "stream": true and, when sent, the temperature. Never a token limit: the service's
    // own applies.
    Expected<CloudRequest, EngineError> makeRequest(const GenerationRequest& request) const;

    const QString& providerName() const { return m_providerName; }
    const QString& baseUrl() const { return m_baseUrl; }
    const std::optional<QString>& apiKey() const { return m_apiKey; }
    const QString& model() const { return m_model; }
    const QMap<QString, QString>& extraHeaders() const { return m_extraHeaders; }
    bool isLocalServer() const { return m_isLocalServer; }
    bool sendsTemperature() const { return m_sendsTemperature; }

private:
    QString m_providerName;
    QString m_baseUrl;
    std::optional<QString> m_apiKey;
    QString m_model;
    QMap<QString, QString> m_extraHeaders;
    bool m_isLocalServer;
    bool m_sendsTemperature;
};

// The text piece of one chunk: the first choice's delta content, else its message content, else its
// text. EngineError::http when the chunk carries an error object (its integer "code", else 500, and
// its "message", else "Something went wrong.").
Expected<std::optional<QString>, EngineError> parseChatChunk(const nlohmann::json& chunk, const QString& provider);

// The first choice's "finish_reason", when it is a string.
std::optional<std::string> finishReason(const nlohmann::json& chunk);

// The reader of a chat-completions event stream, its errors naming `provider`.
std::unique_ptr<CloudReplyReader> makeChatCompletionReader(const QString& provider);

} // namespace scrivlet
