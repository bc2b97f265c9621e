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
// ever grows while the model stays loaded. A reply depends only on the request: every prompt is
// decoded as its instructions (the part before the user's text) and then the rest, each in batches
// of their own, on the same threads. Between requests the context keeps only the instructions, so
// the next request with the same ones starts from them; none of the user's text or of the reply
// stays. Used from one thread at a time (the runtime's queue); releasing it frees the context, then
// the model.
class LlamaLoadedModel
{
public:
    // Loads the model at `path`, to run on `threads` threads; `name` is the display name its
    // errors carry.
    static Expected<std::unique_ptr<LlamaLoadedModel>, EngineError> load(
        const QString& path, const QString& name, int threads);
    ~LlamaLoadedModel();
    LlamaLoadedModel(const LlamaLoadedModel&) = delete;
    LlamaLoadedModel& operator=(const LlamaLoadedModel&) = delete;

    const QString& path() const { return m_path; }
    std::int32_t trainContext() const { return m_trainContext; }
    int threads() const { return m_threads; }
    // 0 while no context exists.
    std::uint32_t contextSize() const { return m_context ? m_contextSize : 0; }
    // How many tokens the context holds: between requests, at most the last one's instructions.
    std::size_t heldTokens() const;

    // Makes sure a context of at least `size` tokens exists.
    std::optional<EngineError> ensureContext(std::uint32_t size);

    // Runs one request, handing out its text as whole UTF-8 characters; stops with the cancellation
    // at the first check after `cancel` is set. Returns how it failed, or nothing on an
    // end-of-generation token. Pieces already handed out stay handed out.
    std::optional<StreamFailure> runGeneration(const QString& name, const GenerationRequest& request,
        const LlamaCancelFlag& cancel, const std::function<void(QString)>& onText);

    // The request's two messages through the model's chat template, or ChatML when it has none
    // that llama.cpp can apply.
    QString buildPrompt(const QString& system, const QString& user) const;
    // The start of `prompt` (built from `system` and `user`) up to where the user's text begins:
    // what it shares with every prompt of the same instructions.
    QString instructionsOf(const QString& prompt, const QString& system, const QString& user) const;
    std::vector<std::int32_t> tokenize(const QString& text, bool addSpecial) const;
    QByteArray tokenPiece(std::int32_t token) const;

private:
    LlamaLoadedModel(QString path, llama_model* model, const llama_vocab* vocabulary, int threads);

    // Decodes `tokens` (the whole prompt, whose first `instructions` tokens are the instructions)
    // after the instructions, which it decodes first unless the context holds them.
    std::optional<StreamFailure> decodePrompt(const QString& name, const std::vector<std::int32_t>& tokens,
        std::size_t instructions, const LlamaCancelFlag& cancel);
    // Decodes tokens [first, last) in batches, checking `cancel` before each.
    std::optional<StreamFailure> decodeBatches(const QString& name, const std::vector<std::int32_t>& tokens,
        std::size_t first, std::size_t last, const LlamaCancelFlag& cancel);
    // Drops everything after the instructions the context holds.
    void keepOnlyInstructions();
    // Forgets every token the context holds.
    void clearContext();

    QString m_path;
    llama_model* m_model;
    const llama_vocab* m_vocabulary;
    std::int32_t m_trainContext;
    int m_threads;

    llama_context* m_context = nullptr;
    std::uint32_t m_contextSize = 0;
    // The instructions' tokens whose keys and values the context holds, decoded from an empty
    // context in batches of their own; empty when it holds none.
    std::vector<std::int32_t> m_instructions;
};

} // namespace scrivlet
