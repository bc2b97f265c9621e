// Pieces per second of a streamed chat-completions reply read through OpenAICompatibleEngine, beside
// curl -N reading the same stream from the same server in the same run, and the engine's peak
// memory growth. The server runs on its own thread and sends every piece with its own write, as
// fast as the socket takes them, like a streaming model server with an instant model.
//
// Two framings: chunked transfer encoding, what streaming servers send over HTTP/1.1, and a plain
// body that ends with the connection. The server outruns any reader; the engine's peak memory
// growth shows whether the backlog stays in the kernel's socket buffers (where a bounded reader
// leaves it) or piles up in the process.

#include "EventStreamServer.h"
#include "engines/OpenAICompatibleEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

using namespace scrivlet;
using namespace scrivlet::bench;

namespace {

const QByteArray pieceLine
    = R"(data: {"id":"chatcmpl-bench","object":"chat.completion.chunk","created":1700000000,)"
      R"("model":"bench","choices":[{"index":0,"delta":{"content":"word "},"finish_reason":null}]})"
      "\n\n";

qint64 statusValueKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts the peak-memory mark afresh at the present size.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

struct ReadResult
{
    qint64 pieces = 0;
    qint64 characters = 0;
    bool failed = false;
};

QCoro::Task<> readStream(ReadResult& result, TextEngine& engine, QEventLoop& loop)
{
    TextStream stream = engine.stream(GenerationRequest {.system = "s", .user = "u"}, CancelToken());
    QCORO_FOREACH(const StreamItem& item, stream)
    {
        if (std::holds_alternative<StreamFailure>(item)) {
            result.failed = true;
            break;
        }
        ++result.pieces;
        result.characters += std::get<QString>(item).size();
    }
    loop.quit();
}

void engineReadsTheStream(benchmark::State& state)
{
    const int pieces = int(state.range(0));
    EventStreamServer server(pieceLine, pieces, Framing(state.range(1)));
    OpenAICompatibleEngine engine("Bench", server.baseUrl(), QStringLiteral("sk-bench"), "bench", {}, true, true);
    qint64 peakGrowthKilobytes = 0;
    for (auto _ : state) {
        const qint64 before = statusValueKilobytes("VmRSS:");
        resetPeakMemory();
        ReadResult result;
        QEventLoop loop;
        readStream(result, engine, loop);
        loop.exec();
        peakGrowthKilobytes = std::max(peakGrowthKilobytes, statusValueKilobytes("VmHWM:") - before);
        if (result.failed || result.pieces != pieces)
            state.SkipWithError("the engine did not read the whole stream");
    }
    state.counters["pieces_per_second"]
        = benchmark::Counter(double(pieces), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_growth_MB"] = double(peakGrowthKilobytes) / 1024.0;
}

void curlReadsTheStream(benchmark::State& state)
{
    const int pieces = int(state.range(0));
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    EventStreamServer server(pieceLine, pieces, Framing(state.range(1)));
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(curl,
            {"-N", "-s", "-S", "-X", "POST", "-H", "Content-Type: application/json", "-d", "{}",
                server.baseUrl() + "/chat/completions"});
        if (!process.waitForFinished(60'000) || process.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
    state.counters["pieces_per_second"]
        = benchmark::Counter(double(pieces), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Arguments: the number of pieces, and the framing (0 chunked, 1 until the connection closes).
BENCHMARK(curlReadsTheStream)
    ->ArgNames({"pieces", "until_close"})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(engineReadsTheStream)
    ->ArgNames({"pieces", "until_close"})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({300'000, 0})
    ->Args({300'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
