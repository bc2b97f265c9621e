#pragma once

#include "core/Expected.h"
#include "engines/LlamaCancelFlag.h"
#include "model/GenerationRequest.h"
#include "model/TextEngine.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct llama_model;
struct llama_vocab;
struct llama_context;

namespace scrivlet {

// One loaded GGUF model with its llama.cpp context. The context is sized to each request and only
// ever grows while the model stays loaded; it keeps the last run's tokens, so that a request that
// starts the same way (the same instructions) decodes only what differs. Used from one thread at a
// time (the runtime's queue); releasing it frees the context, then the model.
class LlamaLoadedModel
{
public:
    // Loads the model at `path`; `name` is the display name its errors carry.
    static Expected<std::unique_ptr<LlamaLoadedModel>, EngineError> load(const QString& path, const QString& name);
    ~LlamaLoadedModel();
    LlamaLoadedModel(const LlamaLoadedModel&) = delete;
    LlamaLoadedModel& operator=(const LlamaLoadedModel&) = delete;

    const QString& path() const { return m_path; }
    std::int32_t trainContext() const { return m_trainContext; }
    // 0 while no context exists.
    std::uint32_t contextSize() const { return m_context ? m_contextSize : 0; }

    // Makes sure a context of at least `size` tokens exists.
    std::optional<EngineError> ensureContext(std::uint32_t size);

    // Runs one request on `threads` threads, handing out its text as whole UTF-8 characters; stops
    // with the cancellation at the first check after `cancel` is set. Returns how it failed, or
    // nothing on an end-of-generation token. Pieces already handed out stay handed out.
    std::optional<StreamFailure> runGeneration(const QString& name, const GenerationRequest& request, int threads,
        const LlamaCancelFlag& cancel, const std::function<void(QString)>& onText);

    // The request's two messages through the model's chat template, or ChatML when it has none
    // that llama.cpp can apply.
    QString buildPrompt(const QString& system, const QString& user) const;
    std::vector<std::int32_t> tokenize(const QString& text, bool addSpecial) const;
    QByteArray tokenPiece(std::int32_t token) const;

private:
    LlamaLoadedModel(QString path, llama_model* model, const llama_vocab* vocabulary);

    QString m_path;
    llama_model* m_model;
    const llama_vocab* m_vocabulary;
    std::int32_t m_trainContext;
    // Decodes `tokens` after those the context holds, in batches, checking `cancel` before each.
    std::optional<StreamFailure> decodePrompt(
        const QString& name, const std::vector<std::int32_t>& tokens, const LlamaCancelFlag& cancel);
    // Forgets every token the context holds.
    void clearContext();

    llama_context* m_context = nullptr;
    std::uint32_t m_contextSize = 0;
    // The tokens whose keys and values the context holds, in order.
    std::vector<std::int32_t> m_held;
};

} // namespace scrivlet
