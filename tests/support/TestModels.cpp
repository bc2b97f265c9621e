/*
 * Builds small random-weight GGUF models for tests, with helpers for a long selection text and for
 * narrowing the processors used. sharedTestModel looks its options up in a process-wide cache; on
 * a miss it calls writeTestModel, or, for a quantized model, first asks itself for the plain one
 * and gives that file to quantizeTestModel. writeTestModel copies the vocabulary's keys, sets the
 * shape, and fills the tensors through WeightWriter, whose single seeded generator makes the order
 * of the tensors part of the result. Failures come back as texts, which sharedTestModel logs
 * before returning an empty path.
 */
#include "TestModels.h"

#include <QDebug>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <ggml.h>
#include <gguf.h>

#include <sched.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace scrivlet {
namespace {

// llama.cpp's token types (tokenizer.ggml.token_type).
constexpr std::int32_t normalTokenType = 1;

// Two dimensions of the residual stream carry no learned signal. Every token embedding holds a
// constant in the first, and no layer writes to it, so the final hidden state always has a
// positive first component: an output row with a large negative weight there is a token that is
// never sampled. The second carries the "closing" mark of a token, which the end-of-sequence row
// reads to end the reply right after such a token.
constexpr int constantDimension = 0;
constexpr int closingDimension = 1;
constexpr float suppressedWeight = -1000.0f;
// With 64 dimensions the normalized hidden state has length 8, so ordinary rows of unit normals
// give logits spread by about 8 at most. Right after a closing token the mark is a sizeable part
// of that state, and 100 times it is far above them; after other tokens the end-of-sequence logit
// is 0.
constexpr float endAfterClosingWeight = 100.0f;

struct GgufDeleter
{
    void operator()(gguf_context* context) const { gguf_free(context); }
};
struct GgmlDeleter
{
    void operator()(ggml_context* context) const { ggml_free(context); }
};
using GgufPointer = std::unique_ptr<gguf_context, GgufDeleter>;
using GgmlPointer = std::unique_ptr<ggml_context, GgmlDeleter>;

class WeightWriter
{
public:
    WeightWriter(ggml_context* tensors, gguf_context* file, std::uint32_t seed)
        : m_tensors(tensors)
        , m_file(file)
        , m_random(seed)
    { }

    // A tensor of `rows` rows of `columns` values each (ggml's ne0 = columns, ne1 = rows), filled
    // by `value(row, column)`.
    template <typename Fill>
    void add(const char* name, ggml_type type, std::int64_t columns, std::int64_t rows, Fill value)
    {
        ggml_tensor* tensor = rows == 1 ? ggml_new_tensor_1d(m_tensors, type, columns)
                                        : ggml_new_tensor_2d(m_tensors, type, columns, rows);
        ggml_set_name(tensor, name);
        std::vector<float> row(static_cast<size_t>(columns));
        for (std::int64_t r = 0; r < rows; ++r) {
            for (std::int64_t c = 0; c < columns; ++c)
                row[static_cast<size_t>(c)] = value(r, c);
            char* destination = static_cast<char*>(tensor->data) + r * tensor->nb[1];
            if (type == GGML_TYPE_F16)
                ggml_fp32_to_fp16_row(row.data(), reinterpret_cast<ggml_fp16_t*>(destination), columns);
            else
                std::memcpy(destination, row.data(), row.size() * sizeof(float));
        }
        // The GGUF context keeps the tensor's data pointer and reads the bytes only when the file
        // is written, so the ggml context has to live until then.
        gguf_add_tensor(m_file, tensor);
    }

    float normal(float scale) { return m_distribution(m_random) * scale; }

private:
    ggml_context* m_tensors;
    gguf_context* m_file;
    std::mt19937 m_random;
    std::normal_distribution<float> m_distribution {0.0f, 1.0f};
};

} // namespace

QString writeTestModel(const QString& path, const TestModelOptions& options)
{
    gguf_init_params readParams {true, nullptr};
    GgufPointer vocabulary(gguf_init_from_file(SCRIVLET_LLAMA_VOCAB, readParams));
    if (!vocabulary)
        return QStringLiteral("cannot read the vocabulary %1").arg(QStringLiteral(SCRIVLET_LLAMA_VOCAB));
    const std::int64_t typesKey = gguf_find_key(vocabulary.get(), "tokenizer.ggml.token_type");
    const std::int64_t eosKey = gguf_find_key(vocabulary.get(), "tokenizer.ggml.eos_token_id");
    if (typesKey < 0 || eosKey < 0)
        return QStringLiteral("the vocabulary has no token types or end-of-sequence token");
    const auto vocabularySize = static_cast<std::int64_t>(gguf_get_arr_n(vocabulary.get(), typesKey));
    // Points into the vocabulary context, which therefore has to stay alive while the weights are
    // filled.
    const auto* tokenTypes = static_cast<const std::int32_t*>(gguf_get_arr_data(vocabulary.get(), typesKey));
    const std::int64_t endOfSequence = gguf_get_val_u32(vocabulary.get(), eosKey);

    const std::int64_t embedding = options.embedding;
    const std::int64_t feedForward = embedding * 2;
    const std::int64_t headSize = embedding / options.heads;

    GgufPointer file(gguf_init_empty());
    // Copied first, so that the keys set below replace any of the same name while the tokenizer's
    // stay.
    gguf_set_kv(file.get(), vocabulary.get());
    gguf_remove_key(file.get(), "general.file_type");
    gguf_set_val_str(file.get(), "general.architecture", "llama");
    gguf_set_val_str(file.get(), "general.name", "Scrivlet test model");
    gguf_set_val_u32(file.get(), "llama.block_count", static_cast<std::uint32_t>(options.layers));
    gguf_set_val_u32(file.get(), "llama.context_length", static_cast<std::uint32_t>(options.contextLength));
    gguf_set_val_u32(file.get(), "llama.embedding_length", static_cast<std::uint32_t>(embedding));
    gguf_set_val_u32(file.get(), "llama.feed_forward_length", static_cast<std::uint32_t>(feedForward));
    gguf_set_val_u32(file.get(), "llama.attention.head_count", static_cast<std::uint32_t>(options.heads));
    gguf_set_val_u32(file.get(), "llama.attention.head_count_kv", static_cast<std::uint32_t>(options.heads));
    gguf_set_val_u32(file.get(), "llama.rope.dimension_count", static_cast<std::uint32_t>(headSize));
    gguf_set_val_f32(file.get(), "llama.attention.layer_norm_rms_epsilon", 1e-5f);
    gguf_set_val_u32(file.get(), "llama.vocab_size", static_cast<std::uint32_t>(vocabularySize));
    // Removed, not merely left unset: the keys copied from the vocabulary may hold a template.
    if (options.chatTemplate.isEmpty())
        gguf_remove_key(file.get(), "tokenizer.chat_template");
    else
        gguf_set_val_str(file.get(), "tokenizer.chat_template", options.chatTemplate.toUtf8().constData());

    // Per layer: two norms, four square attention matrices and three feed-forward ones. With
    // embedding 64 and feed-forward 128 that is 64 * (2 + 256 + 384) = 41088 values. Counting four
    // bytes for the F16 values too leaves spare room in the buffer.
    const std::int64_t layerValues = embedding * (2 + 4 * embedding + 3 * feedForward);
    const std::int64_t values = 2 * embedding * vocabularySize + embedding + options.layers * layerValues;
    const size_t tensorCount = 3 + 9 * static_cast<size_t>(options.layers);
    ggml_init_params memory {
        static_cast<size_t>(values) * sizeof(float) + tensorCount * ggml_tensor_overhead() + 4096, nullptr, false};
    GgmlPointer tensors(ggml_init(memory));
    if (!tensors)
        return QStringLiteral("cannot allocate the weights");

    WeightWriter weights(tensors.get(), file.get(), options.seed);
    // For 64 dimensions this is 8, about the length of the other 62 unit-normal components
    // together, so the marks are not lost among them.
    const float constant = std::sqrt(static_cast<float>(embedding));
    auto isClosing = [&](std::int64_t token) {
        return options.endOfSequenceAllowed && tokenTypes[token] == normalTokenType && token % 8 == 0;
    };
    auto isSampled = [&](std::int64_t token) {
        return tokenTypes[token] == normalTokenType || (options.endOfSequenceAllowed && token == endOfSequence);
    };
    auto ones = [](std::int64_t, std::int64_t) { return 1.0f; };

    // The reserved columns draw no random number, so the rest of the table is the same with and
    // without closing marks.
    weights.add("token_embd.weight", GGML_TYPE_F16, embedding, vocabularySize, [&](std::int64_t token, std::int64_t c) {
        if (c == constantDimension)
            return constant;
        if (c == closingDimension)
            return isClosing(token) ? constant : 0.0f;
        return weights.normal(1.0f);
    });
    weights.add("output_norm.weight", GGML_TYPE_F32, embedding, 1, ones);
    // Ordinary rows hold zero in both reserved columns, so neither the constant nor the closing
    // mark shifts their logits.
    weights.add("output.weight", GGML_TYPE_F16, embedding, vocabularySize, [&](std::int64_t token, std::int64_t c) {
        if (!isSampled(token))
            return c == constantDimension ? suppressedWeight : 0.0f;
        if (token == endOfSequence)
            return c == closingDimension ? endAfterClosingWeight : 0.0f;
        if (c == constantDimension || c == closingDimension)
            return 0.0f;
        return weights.normal(1.0f);
    });

    // A row of n values scaled by 1/sqrt(n) keeps a unit-variance input at about unit variance:
    // 1/sqrt(64) = 0.125 for rows that read the embedding, about 0.088 for ffn_down, which reads
    // 128 values.
    const float inputScale = 1.0f / std::sqrt(static_cast<float>(embedding));
    const float feedForwardScale = 1.0f / std::sqrt(static_cast<float>(feedForward));
    auto random
        = [&](float scale) { return [&weights, scale](std::int64_t, std::int64_t) { return weights.normal(scale); }; };
    // Rows that write into the residual stream leave the two reserved dimensions alone.
    auto residual = [&](float scale) {
        return [&weights, scale](std::int64_t row, std::int64_t) {
            const float value = weights.normal(scale);
            return row == constantDimension || row == closingDimension ? 0.0f : value;
        };
    };
    for (int layer = 0; layer < options.layers; ++layer) {
        auto name = [layer](const char* part) {
            return QStringLiteral("blk.%1.%2.weight").arg(layer).arg(QLatin1String(part)).toUtf8();
        };
        weights.add(name("attn_norm").constData(), GGML_TYPE_F32, embedding, 1, ones);
        weights.add(name("attn_q").constData(), GGML_TYPE_F32, embedding, embedding, random(inputScale));
        weights.add(name("attn_k").constData(), GGML_TYPE_F32, embedding, embedding, random(inputScale));
        weights.add(name("attn_v").constData(), GGML_TYPE_F32, embedding, embedding, random(inputScale));
        weights.add(name("attn_output").constData(), GGML_TYPE_F32, embedding, embedding, residual(inputScale));
        weights.add(name("ffn_norm").constData(), GGML_TYPE_F32, embedding, 1, ones);
        weights.add(name("ffn_gate").constData(), GGML_TYPE_F32, embedding, feedForward, random(inputScale));
        weights.add(name("ffn_up").constData(), GGML_TYPE_F32, embedding, feedForward, random(inputScale));
        weights.add(name("ffn_down").constData(), GGML_TYPE_F32, feedForward, embedding, residual(feedForwardScale));
    }

    const QByteArray encodedPath = QFile::encodeName(path);
    if (!gguf_write_to_file(file.get(), encodedPath.constData(), false))
        return QStringLiteral("cannot write %1").arg(path);
    return {};
}

QString quantizeTestModel(const QString& source, const QString& path, const QString& type)
{
    QProcess quantize;
    quantize.setProcessChannelMode(QProcess::MergedChannels);
    // Two threads: quantizing is row by row, so the file is the same with any number of them.
    quantize.start(QStringLiteral(SCRIVLET_LLAMA_QUANTIZE), {source, path, type, QStringLiteral("2")});
    // The wait is false when the program could not start as well as after 120 seconds. The exit
    // status is tested before the code, which means nothing after a crash; kill matters only for a
    // process still running.
    if (!quantize.waitForFinished(120'000) || quantize.exitStatus() != QProcess::NormalExit
        || quantize.exitCode() != 0) {
        quantize.kill();
        return QStringLiteral("llama-quantize to %1 failed: %2")
            .arg(type, QString::fromLocal8Bit(quantize.readAll().right(2000)));
    }
    return {};
}

QString sharedTestModel(const TestModelOptions& options)
{
    // Recursive because a quantized request calls this function again with the lock held. The lock
    // covers the whole build, so a second thread asking for the same model waits and then finds it
    // in the map.
    static QRecursiveMutex lock;
    static QTemporaryDir folder;
    static QMap<QString, QString> written;
    // Covers each option: one added to TestModelOptions belongs here too, or two different models
    // would share a file.
    const QString key = QStringLiteral("%1-%2-%3-%4-%5-%6-%7-%8")
                            .arg(options.endOfSequenceAllowed)
                            .arg(options.layers)
                            .arg(options.embedding)
                            .arg(options.heads)
                            .arg(options.contextLength)
                            .arg(options.seed)
                            .arg(qHash(options.chatTemplate))
                            .arg(options.quantization);
    QMutexLocker locker(&lock);
    if (const auto found = written.constFind(key); found != written.cend())
        return *found;
    QString source;
    if (!options.quantization.isEmpty()) {
        TestModelOptions asWritten = options;
        asWritten.quantization.clear();
        // This goes one level deep, since the copy has no quantization, and leaves the plain model
        // in the cache for other types to reuse.
        source = sharedTestModel(asWritten);
        if (source.isEmpty())
            return {};
    }
    // Named only after the call above, which may have added an entry: on an empty cache the plain
    // model is model-0.gguf and the quantized one model-1.gguf. A failure adds none, so the next
    // request tries again.
    const QString path = folder.filePath(QStringLiteral("model-%1.gguf").arg(written.size()));
    const QString failure
        = source.isEmpty() ? writeTestModel(path, options) : quantizeTestModel(source, path, options.quantization);
    if (!failure.isEmpty()) {
        qWarning("test model: %s", qPrintable(failure));
        return {};
    }
    written.insert(key, path);
    return path;
}

QString selectionOfWords(int count)
{
    static const QStringList words = QStringLiteral(
        "the draft we sent last week needs a clearer opening and fewer long sentences so that readers who only skim "
        "the first lines still understand what changed why it matters and what we expect from them before friday")
                                         .split(QLatin1Char(' '));
    QStringList chosen;
    // Steps of 7 through 38 words visit each word once before repeating, as 7 and 38 share no
    // factor; index / 38 then shifts the next round by one. Index 1 takes word 7 ("a"), index 37
    // word 31, index 38 word (266 + 1) % 38 = 1 ("draft").
    for (int index = 0; index < count; ++index)
        chosen << words[(index * 7 + index / words.size()) % words.size()];
    return chosen.join(QLatin1Char(' ')) + QLatin1Char('.');
}

void runOnProcessors(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    // Takes the lowest-numbered allowed processors: from {2, 3, 6, 7} with a count of 3 it keeps
    // 2, 3 and 6.
    for (int processor = 0, taken = 0; processor < CPU_SETSIZE && taken < count; ++processor) {
        if (CPU_ISSET(processor, &allowed)) {
            CPU_SET(processor, &chosen);
            ++taken;
        }
    }
    // Zero means the calling thread: threads started from it later inherit the mask, those already
    // running keep theirs, so call this before a model is loaded.
    sched_setaffinity(0, sizeof chosen, &chosen);
}

} // namespace scrivlet
