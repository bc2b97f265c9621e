/*
 * Turns one request into text handed out piece by piece through llama.cpp. The prompt is built,
 * tokenized, checked against a ceiling and given a context, then decoded as instructions and
 * remainder before tokens are sampled one at a time. m_instructions records which tokens at the
 * start of sequence 0 can be reused, so it is emptied whenever the context is cleared or replaced.
 * The decoding helpers use m_context unchecked, so ensureContext must succeed before them.
 */
#include "engines/LlamaLoadedModel.h"

#include "engines/LlamaSizing.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <llama.h>

#include <algorithm>

namespace scrivlet {
namespace {

struct SamplerDeleter
{
    void operator()(llama_sampler* sampler) const { llama_sampler_free(sampler); }
};
using SamplerChain = std::unique_ptr<llama_sampler, SamplerDeleter>;

constexpr double greedyTemperature = 0.15;

SamplerChain makeSamplerChain(double temperature)
{
    SamplerChain chain(llama_sampler_chain_init(llama_sampler_chain_default_params()));
    // The bound is inclusive: 0.15 still takes the likeliest token, while 0.2 goes through the
    // random samplers below.
    if (temperature <= greedyTemperature) {
        llama_sampler_chain_add(chain.get(), llama_sampler_init_greedy());
        return chain;
    }
    // Samplers run in the order added: the three filters narrow the candidates before temperature
    // reshapes them, and the last one draws the token. The chain owns what is added, so freeing it
    // frees them all.
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_k(40));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_top_p(0.95f, 1));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_min_p(0.05f, 1));
    llama_sampler_chain_add(chain.get(), llama_sampler_init_temp(static_cast<float>(temperature)));
    // Each chain gets a new seed, so the same prompt can produce different replies above the
    // greedy bound.
    llama_sampler_chain_add(chain.get(), llama_sampler_init_dist(QRandomGenerator::global()->generate()));
    return chain;
}

// Ends with an opened assistant turn, so that the model's next tokens are the reply itself.
QString chatMlPrompt(const QString& system, const QString& user)
{
    return QStringLiteral("<|im_start|>system\n") + system + QStringLiteral("<|im_end|>\n<|im_start|>user\n") + user
        + QStringLiteral("<|im_end|>\n<|im_start|>assistant\n");
}

} // namespace

Expected<std::unique_ptr<LlamaLoadedModel>, EngineError> LlamaLoadedModel::load(
    const QString& path, const QString& name, int threads)
{
    llama_model_params params = llama_model_default_params();
    params.n_gpu_layers = -1;
    // Checked before loading so that a missing file gets its own error, apart from a file that is
    // there but can't be loaded.
    if (!QFileInfo::exists(path))
        return EngineError::modelNotDownloaded(name);
    llama_model* model = llama_model_load_from_file(QFile::encodeName(path).constData(), params);
    if (!model)
        return EngineError::modelLoadFailed(name);
    const llama_vocab* vocabulary = llama_model_get_vocab(model);
    if (!vocabulary) {
        // No LlamaLoadedModel owns the model yet, so it must be freed by hand here; once
        // constructed, the destructor does it.
        llama_model_free(model);
        return EngineError::modelLoadFailed(name);
    }
    return std::unique_ptr<LlamaLoadedModel>(new LlamaLoadedModel(path, model, vocabulary, threads));
}

LlamaLoadedModel::LlamaLoadedModel(QString path, llama_model* model, const llama_vocab* vocabulary, int threads)
    : m_path(std::move(path))
    , m_model(model)
    , m_vocabulary(vocabulary)
    , m_trainContext(llama_model_n_ctx_train(model))
    , m_threads(threads)
{ }

LlamaLoadedModel::~LlamaLoadedModel()
{
    if (m_context)
        llama_free(m_context);
    llama_model_free(m_model);
}

std::size_t LlamaLoadedModel::heldTokens() const
{
    if (!m_context)
        return 0;
    // Positions count from 0, so a highest position of 11 means 12 tokens. An empty sequence
    // reports -1, which becomes 0.
    return static_cast<std::size_t>(std::max(llama_memory_seq_pos_max(llama_get_memory(m_context), 0) + 1, 0));
}

std::optional<EngineError> LlamaLoadedModel::ensureContext(std::uint32_t size)
{
    // A larger context is kept as it is: one of 4096 tokens also serves a request for 1024.
    if (m_context && m_contextSize >= size)
        return std::nullopt;
    if (m_context) {
        llama_free(m_context);
        m_context = nullptr;
        // The new context starts empty; with the old record left in place, decodePrompt would skip
        // instructions that are no longer there.
        m_instructions.clear();
    }
    llama_context_params params = llama_context_default_params();
    params.n_ctx = size;
    params.n_batch = std::min<std::uint32_t>(size, 2048);
    params.n_threads = params.n_threads_batch = m_threads;
    // The program reads no timings. (kv_unified, the other flag that is off by default, makes
    // every decode check all 256 possible sequences: about 7% of a tiny model's time.)
    params.no_perf = true;
    m_context = llama_init_from_model(m_model, params);
    // m_context stays null on failure, so contextSize() reports 0 and the next request tries to
    // create one again.
    if (!m_context)
        return EngineError::generationFailed(
            QStringLiteral("There isn’t enough free memory to run this model right now."));
    m_contextSize = size;
    return std::nullopt;
}

std::optional<StreamFailure> LlamaLoadedModel::runGeneration(const QString& name, const GenerationRequest& request,
    const LlamaCancelFlag& cancel, const std::function<void(QString)>& onText)
{
    const QString prompt = buildPrompt(request.system, request.user);
    std::vector<llama_token> tokens = tokenize(prompt, true);
    const auto promptTokens = static_cast<std::int64_t>(tokens.size());
    const std::uint32_t ceiling = LlamaSizing::contextCeiling(m_trainContext);
    if (LlamaSizing::isTooLong(promptTokens, ceiling))
        return EngineError::textTooLong(LlamaSizing::limitWords(ceiling), name);
    const std::uint32_t size = LlamaSizing::contextSize(promptTokens, request.maxTokens, ceiling);
    if (auto failure = ensureContext(size))
        return *failure;
    // Both texts are tokenized with the same flags, so they start with the same special tokens and
    // can be compared from the front.
    const std::size_t instructions
        = LlamaSizing::instructionTokens(tokenize(instructionsOf(prompt, request.system, request.user), true), tokens);
    // Whatever happens below, the user's text and the reply leave the context with the request.
    struct KeepOnlyInstructions
    {
        LlamaLoadedModel* model;
        ~KeepOnlyInstructions() { model->keepOnlyInstructions(); }
    } keepOnlyInstructions {this};
    if (auto failure = decodePrompt(name, tokens, instructions, cancel))
        return *failure;

    SamplerChain chain = makeSamplerChain(request.temperature);
    const std::int64_t limit = LlamaSizing::generationLimit(size, promptTokens, request.maxTokens);
    QByteArray pending;
    bool ended = false;
    for (std::int64_t step = 0; step < limit; ++step) {
        // Cancelling returns at once; bytes of an unfinished character still in `pending` are not
        // handed out.
        if (cancel.isCancelled())
            return StreamCancelled();
        // Index -1 reads the logits of the last token decoded, so either the prompt or the
        // previous reply token must have been decoded just before.
        llama_token token = llama_sampler_sample(chain.get(), m_context, -1);
        if (llama_vocab_is_eog(m_vocabulary, token)) {
            ended = true;
            break;
        }
        pending += tokenPiece(token);
        // A token may end inside a character. If "€" (E2 82 AC) arrives as E2 82 and then AC, the
        // first two bytes wait in `pending` for the third.
        if (const qsizetype complete = LlamaSizing::completeUtf8Prefix(pending); complete >= 1) {
            onText(QString::fromUtf8(pending.constData(), complete));
            pending.remove(0, complete);
        }
        // Feeds the token back so that the next sample follows from it. A failed decode ends the
        // loop with `ended` still false, so the reply counts as truncated.
        if (llama_decode(m_context, llama_batch_get_one(&token, 1)) != 0) {
            clearContext();
            break;
        }
    }
    // Bytes left here form no whole character, and fromUtf8 puts replacement characters in their
    // place.
    if (!pending.isEmpty())
        onText(QString::fromUtf8(pending));
    if (!ended)
        return EngineError::truncated();
    return std::nullopt;
}

std::optional<StreamFailure> LlamaLoadedModel::decodePrompt(const QString& name,
    const std::vector<std::int32_t>& tokens, std::size_t instructions, const LlamaCancelFlag& cancel)
{
    const auto instructionsEnd = tokens.begin() + static_cast<std::ptrdiff_t>(instructions);
    // Decoded in other batches, a quantized model's keys and values differ in their last bits, and
    // so may the reply: the instructions are reused only as they were decoded from an empty context.
    const bool held
        = instructions > 0 && std::equal(m_instructions.begin(), m_instructions.end(), tokens.begin(), instructionsEnd);
    if (!held) {
        clearContext();
        if (auto failure = decodeBatches(name, tokens, 0, instructions, cancel))
            return failure;
        // Recorded only once every batch has succeeded. After a failure or cancellation the list
        // stays empty, which makes keepOnlyInstructions clear whatever was partly decoded.
        m_instructions.assign(tokens.begin(), instructionsEnd);
    }
    return decodeBatches(name, tokens, instructions, tokens.size(), cancel);
}

std::optional<StreamFailure> LlamaLoadedModel::decodeBatches(const QString& name,
    const std::vector<std::int32_t>& tokens, std::size_t first, std::size_t last, const LlamaCancelFlag& cancel)
{
    const auto batchSize = static_cast<std::size_t>(llama_n_batch(m_context));
    for (std::size_t offset = first; offset < last; offset += batchSize) {
        if (cancel.isCancelled())
            return StreamCancelled();
        // The last batch takes what is left: 5000 tokens with a batch size of 2048 go in as 2048,
        // 2048 and 904.
        const std::size_t count = std::min(batchSize, last - offset);
        const auto start = tokens.begin() + static_cast<std::ptrdiff_t>(offset);
        // llama_batch_get_one takes a non-const pointer and doesn't copy, so the batch needs its
        // own storage that lives through the decode.
        std::vector<llama_token> batch(start, start + static_cast<std::ptrdiff_t>(count));
        if (const std::int32_t result
            = llama_decode(m_context, llama_batch_get_one(batch.data(), static_cast<std::int32_t>(count)));
            result != 0) {
            clearContext();
            return EngineError::generationFailed(
                name + QStringLiteral(" couldn’t read the text (error %1).").arg(result));
        }
    }
    return std::nullopt;
}

void LlamaLoadedModel::keepOnlyInstructions()
{
    if (!m_context)
        return;
    // Removes from the first position after the instructions to the end: with 40 of them,
    // positions 0 to 39 stay. Some memory types can't drop part of a sequence and return false;
    // then everything goes.
    if (m_instructions.empty()
        || !llama_memory_seq_rm(llama_get_memory(m_context), 0, static_cast<llama_pos>(m_instructions.size()), -1))
        clearContext();
}

void LlamaLoadedModel::clearContext()
{
    // Passing true clears the data buffers too, not just the record of which cells are in use.
    llama_memory_clear(llama_get_memory(m_context), true);
    m_instructions.clear();
}

QString LlamaLoadedModel::buildPrompt(const QString& system, const QString& user) const
{
    // The messages hold bare pointers into these arrays, which must therefore outlive both
    // template calls.
    const QByteArray systemText = system.toUtf8();
    const QByteArray userText = user.toUtf8();
    const llama_chat_message messages[] = {{"system", systemText.constData()}, {"user", userText.constData()}};
    const char* chatTemplate = llama_model_chat_template(m_model, nullptr);
    std::vector<char> buffer(static_cast<size_t>(2 * (systemText.size() + userText.size()) + 1024), 0);
    std::int32_t result = llama_chat_apply_template(
        chatTemplate, messages, 2, true, buffer.data(), static_cast<std::int32_t>(buffer.size()));
    // The result is the full length needed even when the buffer was too small, so a second run
    // with that size fits.
    if (result > static_cast<std::int32_t>(buffer.size())) {
        buffer.assign(static_cast<size_t>(result) + 1, 0);
        result = llama_chat_apply_template(
            chatTemplate, messages, 2, true, buffer.data(), static_cast<std::int32_t>(buffer.size()));
    }
    if (result < 1)
        return chatMlPrompt(system, user);
    return QString::fromUtf8(buffer.data(), result);
}

QString LlamaLoadedModel::instructionsOf(const QString& prompt, const QString& system, const QString& user) const
{
    // The same instructions around a user text that differs from the first character on.
    const QString other = buildPrompt(system, user.startsWith(u'a') ? QStringLiteral("b") : QStringLiteral("a"));
    return prompt.left(std::mismatch(prompt.begin(), prompt.end(), other.begin(), other.end()).first - prompt.begin());
}

std::vector<std::int32_t> LlamaLoadedModel::tokenize(const QString& text, bool addSpecial) const
{
    const QByteArray bytes = text.toUtf8();
    std::vector<llama_token> tokens(static_cast<size_t>(bytes.size()) + 16, 0);
    auto run = [&] {
        // The last argument lets markers such as <|im_start|> in the prompt become the
        // vocabulary's special tokens instead of plain text.
        return llama_tokenize(m_vocabulary, bytes.constData(), static_cast<std::int32_t>(bytes.size()), tokens.data(),
            static_cast<std::int32_t>(tokens.size()), addSpecial, true);
    };
    std::int32_t result = run();
    // A negative result is the needed count negated: -50 means room for 50 tokens, and the call is
    // repeated with that.
    if (result < 0) {
        tokens.assign(static_cast<size_t>(-result), 0);
        result = run();
    }
    // Cuts the spare room down to the tokens written; if the second run fails too, the list is
    // empty.
    tokens.resize(static_cast<size_t>(std::max(result, 0)));
    return tokens;
}

QByteArray LlamaLoadedModel::tokenPiece(std::int32_t token) const
{
    char buffer[64];
    // With the last argument false, control tokens aren't spelled out in the reply. A piece longer
    // than 64 bytes returns its size negated, which sizes the second buffer.
    std::int32_t result = llama_token_to_piece(m_vocabulary, token, buffer, sizeof buffer, 0, false);
    if (result >= 0)
        return QByteArray(buffer, result);
    QByteArray larger(-result, '\0');
    result
        = llama_token_to_piece(m_vocabulary, token, larger.data(), static_cast<std::int32_t>(larger.size()), 0, false);
    larger.truncate(std::max(result, 0));
    return larger;
}

} // namespace scrivlet
