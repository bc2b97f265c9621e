// The generated models other tests run on: llama.cpp loads them, and what they sample is text.

#include "support/TestModels.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <llama.h>

#include <memory>
#include <vector>

using namespace scrivlet;

namespace {

struct ModelDeleter
{
    void operator()(llama_model* model) const { llama_model_free(model); }
};
struct ContextDeleter
{
    void operator()(llama_context* context) const { llama_free(context); }
};
struct SamplerDeleter
{
    void operator()(llama_sampler* sampler) const { llama_sampler_free(sampler); }
};

std::unique_ptr<llama_model, ModelDeleter> load(const QString& path)
{
    llama_model_params params = llama_model_default_params();
    return std::unique_ptr<llama_model, ModelDeleter>(
        llama_model_load_from_file(QFile::encodeName(path).constData(), params));
}

struct Reply
{
    std::vector<llama_token> tokens;
    QByteArray bytes;
    bool ended = false;
};

// Greedy when `seed` is 0, else sampled at temperature 1: the bare decode loop, without the runtime.
Reply generate(llama_model* model, const QByteArray& prompt, int limit, uint32_t seed)
{
    const llama_vocab* vocabulary = llama_model_get_vocab(model);
    llama_context_params params = llama_context_default_params();
    params.n_ctx = 1024;
    params.n_threads = params.n_threads_batch = 1;
    std::unique_ptr<llama_context, ContextDeleter> context(llama_init_from_model(model, params));
    std::vector<llama_token> tokens(static_cast<size_t>(prompt.size()) + 16);
    const int count = llama_tokenize(vocabulary, prompt.constData(), static_cast<int32_t>(prompt.size()), tokens.data(),
        static_cast<int32_t>(tokens.size()), true, true);
    tokens.resize(static_cast<size_t>(std::max(count, 0)));
    std::unique_ptr<llama_sampler, SamplerDeleter> sampler(
        llama_sampler_chain_init(llama_sampler_chain_default_params()));
    if (seed == 0) {
        llama_sampler_chain_add(sampler.get(), llama_sampler_init_greedy());
    } else {
        llama_sampler_chain_add(sampler.get(), llama_sampler_init_temp(1.0f));
        llama_sampler_chain_add(sampler.get(), llama_sampler_init_dist(seed));
    }
    Reply reply;
    if (llama_decode(context.get(), llama_batch_get_one(tokens.data(), static_cast<int32_t>(tokens.size()))) != 0)
        return reply;
    for (int step = 0; step < limit; ++step) {
        llama_token token = llama_sampler_sample(sampler.get(), context.get(), -1);
        if (llama_vocab_is_eog(vocabulary, token)) {
            reply.ended = true;
            break;
        }
        reply.tokens.push_back(token);
        char piece[256];
        const int length = llama_token_to_piece(vocabulary, token, piece, sizeof piece, 0, false);
        reply.bytes.append(piece, std::max(length, 0));
        if (llama_decode(context.get(), llama_batch_get_one(&token, 1)) != 0)
            break;
    }
    return reply;
}

bool isValidUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes
        && !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter);
}

void silent(ggml_log_level, const char*, void*)
{ }

} // namespace

class TestTestModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        llama_backend_init();
        llama_log_set(silent, nullptr);
    }

    void loadsWithItsShapeAndTemplate()
    {
        TestModelOptions options;
        options.contextLength = 2048;
        const QString path = sharedTestModel(options);
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).size() < 12 * 1024 * 1024);
        auto model = load(path);
        QVERIFY(model);
        QCOMPARE(llama_model_n_ctx_train(model.get()), 2048);
        QCOMPARE(llama_model_n_layer(model.get()), 2);
        QCOMPARE(llama_model_n_embd(model.get()), 64);
        QCOMPARE(llama_vocab_n_tokens(llama_model_get_vocab(model.get())), 32000);
        const char* chatTemplate = llama_model_chat_template(model.get(), nullptr);
        QVERIFY(chatTemplate);
        QVERIFY(QByteArray(chatTemplate).contains("<|im_start|>"));
    }

    void samplesOnlyTextAndNeverEnds_data()
    {
        QTest::addColumn<uint32_t>("seed");
        QTest::newRow("greedy") << 0u;
        QTest::newRow("sampled") << 7u;
    }

    void samplesOnlyTextAndNeverEnds()
    {
        QFETCH(uint32_t, seed);
        auto model = load(sharedTestModel());
        QVERIFY(model);
        const Reply reply = generate(model.get(), "Fix the spelling: teh cat sat on teh mat.", 300, seed);
        QVERIFY(!reply.ended);
        QCOMPARE(reply.tokens.size(), size_t(300));
        const llama_vocab* vocabulary = llama_model_get_vocab(model.get());
        for (llama_token token : reply.tokens)
            QCOMPARE(llama_vocab_get_attr(vocabulary, token), LLAMA_TOKEN_ATTR_NORMAL);
        QVERIFY(isValidUtf8(reply.bytes));
    }

    void endOfSequenceVariantEndsItsReplies()
    {
        TestModelOptions options;
        options.endOfSequenceAllowed = true;
        auto model = load(sharedTestModel(options));
        QVERIFY(model);
        for (const QByteArray prompt : {"Hello there.", "Make this shorter, please.", "Übersetze das: good morning"}) {
            const Reply reply = generate(model.get(), prompt, 400, 0);
            QVERIFY2(reply.ended, prompt.constData());
            QVERIFY(isValidUtf8(reply.bytes));
        }
    }

    void equalOptionsWriteEqualFiles()
    {
        QTemporaryDir folder;
        const QString first = folder.filePath("first.gguf");
        const QString second = folder.filePath("second.gguf");
        QCOMPARE(writeTestModel(first), QString());
        QCOMPARE(writeTestModel(second), QString());
        QFile a(first), b(second);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
    }
};

QTEST_GUILESS_MAIN(TestTestModels)
#include "test_test_models.moc"
