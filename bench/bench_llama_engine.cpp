// Local generation speed on a generated model: LlamaEngine streaming a 512-token reply, beside
// llama.cpp's own figures on the same model, threads and lengths (its llama-bench program, and the
// plain decode-and-sample loop of its simple example in this process); and the time to the first
// piece of a reply to a 500-word selection, with the model loaded and from cold.
//
// The process runs on three processors (the runtime then uses one thread), as the tests do: with
// more threads than free cores, llama.cpp's spinning threads make a tiny model crawl.

#include "engines/LlamaEngine.h"
#include "engines/LlamaLoadedModel.h"
#include "engines/LlamaRuntime.h"
#include "engines/LlamaSizing.h"
#include "support/TestModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <llama.h>

#include <optional>

using namespace scrivlet;

namespace {

constexpr int replyTokens = 512;

QString benchModel()
{
    static const QString path = sharedTestModel();
    return path;
}

int runtimeThreads()
{
    return LlamaRuntime::threadCount();
}

GenerationRequest shortRequest()
{
    return {QStringLiteral("You fix spelling and grammar. Reply with the fixed text only."),
        QStringLiteral("Fix this: teh meeting is moved to tomorow."), 0.1, replyTokens};
}

GenerationRequest selectionRequest()
{
    return {QStringLiteral("You fix spelling and grammar. Reply with the fixed text only."),
        QStringLiteral("Fix this text:\n\n") + selectionOfWords(500), 0.1, 1024};
}

int promptTokens(const GenerationRequest& request)
{
    auto model = LlamaLoadedModel::load(benchModel(), QStringLiteral("Bench"), runtimeThreads());
    if (!model)
        return 0;
    return static_cast<int>((*model)->tokenize((*model)->buildPrompt(request.system, request.user), true).size());
}

void spinUntil(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Reply
{
    int pieces = 0;
    qint64 firstPieceNanoseconds = -1;
    std::optional<StreamFailure> failure;
    bool done = false;
};

// Reads the stream to its end, or only to its first piece (the stream is then dropped, which stops
// the generation).
QCoro::Task<> read(Reply& reply, TextEngine& engine, GenerationRequest request, bool firstPieceOnly)
{
    QElapsedTimer clock;
    clock.start();
    {
        TextStream stream = engine.stream(std::move(request), CancelToken());
        QCORO_FOREACH(const StreamItem& item, stream)
        {
            if (const auto* failure = std::get_if<StreamFailure>(&item)) {
                reply.failure = *failure;
                break;
            }
            if (reply.pieces++ == 0)
                reply.firstPieceNanoseconds = clock.nsecsElapsed();
            if (firstPieceOnly)
                break;
        }
    }
    reply.done = true;
}

Reply readNow(TextEngine& engine, GenerationRequest request, bool firstPieceOnly = false)
{
    Reply reply;
    read(reply, engine, std::move(request), firstPieceOnly);
    spinUntil(reply.done);
    return reply;
}

// Waits until every job put on the runtime before it has finished.
QCoro::Task<> settle(bool& done, LlamaRuntime& runtime, bool unload)
{
    if (unload)
        co_await runtime.unload(benchModel());
    else
        co_await runtime.preload(benchModel(), QStringLiteral("Bench"));
    done = true;
}

void settleNow(bool unload)
{
    bool done = false;
    settle(done, LlamaRuntime::shared(), unload);
    spinUntil(done);
}

std::optional<double> llamaBenchTokensPerSecond;

void BM_LlamaBench(benchmark::State& state)
{
    const QString program
        = QFileInfo(QStringLiteral(SCRIVLET_LLAMA_SERVER)).dir().filePath(QStringLiteral("llama-bench"));
    if (!QFileInfo(program).isExecutable()) {
        state.SkipWithError("llama-bench is not installed beside llama-server");
        return;
    }
    const int depth = promptTokens(shortRequest());
    for (auto _ : state) {
        QProcess process;
        process.start(program,
            {QStringLiteral("-m"), benchModel(), QStringLiteral("-p"), QStringLiteral("0"), QStringLiteral("-n"),
                QString::number(replyTokens), QStringLiteral("-d"), QString::number(depth), QStringLiteral("-t"),
                QString::number(runtimeThreads()), QStringLiteral("-r"), QStringLiteral("5"), QStringLiteral("-o"),
                QStringLiteral("json")});
        if (!process.waitForFinished(300'000) || process.exitCode() != 0) {
            state.SkipWithError("llama-bench failed");
            return;
        }
        const QJsonArray results = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
        if (results.isEmpty()) {
            state.SkipWithError("llama-bench gave no result");
            return;
        }
        llamaBenchTokensPerSecond = results.first().toObject().value(QStringLiteral("avg_ts")).toDouble();
    }
    state.counters["threads"] = runtimeThreads();
    state.counters["prompt_tokens"] = depth;
    state.counters["tokens_per_second"] = *llamaBenchTokensPerSecond;
}
BENCHMARK(BM_LlamaBench)->Iterations(1)->Unit(benchmark::kMillisecond);

// llama.cpp's simple example, in this process: decode the prompt, then sample greedily, turn each
// token into text and decode it, on a context of the size the runtime makes for the same request.
class SimpleLoop
{
public:
    SimpleLoop()
    {
        llama_model_params modelParams = llama_model_default_params();
        m_model = llama_model_load_from_file(QFile::encodeName(benchModel()).constData(), modelParams);
        m_vocabulary = llama_model_get_vocab(m_model);
        llama_context_params params = llama_context_default_params();
        params.n_ctx = 4096;
        params.n_threads = params.n_threads_batch = runtimeThreads();
        m_context = llama_init_from_model(m_model, params);
        m_sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
        llama_sampler_chain_add(m_sampler, llama_sampler_init_greedy());
        auto loaded = LlamaLoadedModel::load(benchModel(), QStringLiteral("Bench"), runtimeThreads());
        const GenerationRequest request = shortRequest();
        m_prompt = (*loaded)->tokenize((*loaded)->buildPrompt(request.system, request.user), true);
    }

    ~SimpleLoop()
    {
        llama_sampler_free(m_sampler);
        llama_free(m_context);
        llama_model_free(m_model);
    }

    std::string reply(int tokens)
    {
        llama_memory_clear(llama_get_memory(m_context), true);
        std::vector<llama_token> prompt = m_prompt;
        llama_decode(m_context, llama_batch_get_one(prompt.data(), static_cast<int32_t>(prompt.size())));
        std::string text;
        for (int step = 0; step < tokens; ++step) {
            llama_token token = llama_sampler_sample(m_sampler, m_context, -1);
            char piece[128];
            const int length = llama_token_to_piece(m_vocabulary, token, piece, sizeof piece, 0, false);
            text.append(piece, static_cast<size_t>(std::max(length, 0)));
            llama_decode(m_context, llama_batch_get_one(&token, 1));
        }
        return text;
    }

private:
    llama_model* m_model = nullptr;
    const llama_vocab* m_vocabulary = nullptr;
    llama_context* m_context = nullptr;
    llama_sampler* m_sampler = nullptr;
    std::vector<llama_token> m_prompt;
};

// The whole road of a local reply (the request through the runtime's queue, the prompt decoded,
// 512 tokens sampled and handed out as pieces, each read by the stream on the main thread), timed
// turn about with the simple loop, so that both meet the same load of the machine.
void BM_LlamaEngineStream(benchmark::State& state)
{
    LlamaEngine engine(benchModel(), QStringLiteral("Bench"));
    readNow(engine, shortRequest()); // loads the model and makes its context
    SimpleLoop simple;
    simple.reply(16);
    double engineSeconds = 0, simpleSeconds = 0;
    double bestEngine = 1e9, bestSimple = 1e9;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const Reply reply = readNow(engine, shortRequest());
        const double engineTime = double(clock.nsecsElapsed()) / 1e9;
        if (!reply.failure || *reply.failure != StreamFailure(EngineError::truncated())) {
            state.SkipWithError("the reply did not run to its limit");
            return;
        }
        clock.start();
        benchmark::DoNotOptimize(simple.reply(replyTokens));
        const double simpleTime = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(engineTime);
        engineSeconds += engineTime;
        simpleSeconds += simpleTime;
        bestEngine = std::min(bestEngine, engineTime);
        bestSimple = std::min(bestSimple, simpleTime);
    }
    const double tokens = double(replyTokens) * double(state.iterations());
    state.counters["engine_tps"] = tokens / engineSeconds;
    state.counters["simple_loop_tps"] = tokens / simpleSeconds;
    state.counters["of_simple"] = simpleSeconds / engineSeconds;
    state.counters["best_of_simple"] = bestSimple / bestEngine;
    if (llamaBenchTokensPerSecond)
        state.counters["of_llama_bench"] = tokens / engineSeconds / *llamaBenchTokensPerSecond;
    state.counters["threads"] = runtimeThreads();
}
BENCHMARK(BM_LlamaEngineStream)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

// From the request to the first piece of the reply to a 500-word selection; the stream is then
// dropped. Argument 1: the model is unloaded before each request, so its load is included.
void BM_LlamaEngineFirstPiece(benchmark::State& state)
{
    const bool cold = state.range(0) == 1;
    LlamaEngine engine(benchModel(), QStringLiteral("Bench"));
    readNow(engine, selectionRequest(), true);
    for (auto _ : state) {
        settleNow(cold);
        const Reply reply = readNow(engine, selectionRequest(), true);
        if (reply.firstPieceNanoseconds < 0) {
            state.SkipWithError("no piece came");
            return;
        }
        state.SetIterationTime(double(reply.firstPieceNanoseconds) / 1e9);
    }
    state.counters["prompt_tokens"] = promptTokens(selectionRequest());
}
BENCHMARK(BM_LlamaEngineFirstPiece)->ArgName("cold")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    runOnProcessors();
    LlamaRuntime::shared();
    if (benchModel().isEmpty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (llamaBenchTokensPerSecond)
        std::printf("llama-bench tg%d at the same depth and threads: %.0f tokens per second\n", replyTokens,
            *llamaBenchTokensPerSecond);
    benchmark::Shutdown();
    return 0;
}
