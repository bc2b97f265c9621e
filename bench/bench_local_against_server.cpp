// A whole fix (capture, prompt, reply, clean-up, diff, history, write-back) through the fix
// coordinator, once with the in-process llama.cpp engine and once with llama.cpp's own
// llama-server (started with its defaults, as a user starts it, and reached as an
// OpenAI-compatible provider over loopback), on the same generated GGUF model, the same sentence
// and the same number of reply tokens, turn about in one run. The desktop is the made-up one of
// the tests (a text field read and written over a fake accessibility bus, a few microseconds): the
// engine is the part that differs.
//
// Two models, both Q4_K_M as the catalog's are: the bench's own (8 layers of 512) and one shaped
// like a small real model (24 layers of 1024, some 300 million weights). Three loads: the machine
// as it is ("quiet"), half of the processors this process may use kept busy ("half busy") and all
// of them ("busy"), by spinning processes of plain priority, each in a session of its own as
// programs started elsewhere are, killed when the condition ends and bounded by an alarm should
// this program die first. llama-server meets the same load. A fix that runs past 30 seconds is
// stopped and counts with that time, and its path takes no more turns in that condition (its
// figures are then lower bounds, flagged). Reported, per path, the medians of the time from the
// start of the fix to the reply's first piece and to the replaced text; their ratios
// (llama-server's time over the in-process one: 1 or more means the in-process engine is at least
// as fast); the load average; and this process's resident memory before the model is loaded, once
// it is loaded, and after the fixes, beside llama-server's.
//
// The in-process engine's threads wait for each other as the program has them wait
// (engines/LlamaThreadWaiting.h); an OpenMP setting in the environment (GOMP_SPINCOUNT=300000 is
// OpenMP's own default) overrides it, as it does for the program.
#include "../tests/fix/CoordinatorScene.h"
#include "engines/LlamaEngine.h"
#include "engines/LlamaRuntime.h"
#include "engines/LlamaThreadWaiting.h"
#include "engines/OpenAICompatibleEngine.h"
#include "support/LlamaServerProcess.h"
#include "support/ProcessorHogs.h"
#include "support/TestModels.h"

#include <QCoroAsyncGenerator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include <sched.h>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// Tokens in every reply: a sentence or two, as a fix usually answers.
constexpr int replyTokens = 64;
constexpr int rounds = 11;
// A fix that takes longer is stopped there and counts with this time (a lower bound), and its
// path takes no further turns in that condition: a collapsed path would take hours.
constexpr int fixDeadlineMilliseconds = 30'000;
const QString modelName = QStringLiteral("Bench model");

enum class ModelSize { Bench, SmallReal };

TestModelOptions benchModelOptions(ModelSize size)
{
    TestModelOptions options;
    // Large enough that computing matters (some 50 million weights, nothing like the test suite's
    // 8 MB model).
    options.layers = 8;
    options.embedding = 512;
    options.heads = 8;
    if (size == ModelSize::SmallReal) {
        // Dozens of layers and a wider stream, as the smallest catalog models have.
        options.layers = 24;
        options.embedding = 1024;
        options.heads = 16;
    }
    options.quantization = QStringLiteral("Q4_K_M");
    return options;
}

// Before any model was loaded.
double residentAtStart = 0;

QString benchModel(ModelSize size)
{
    return sharedTestModel(benchModelOptions(size));
}

// Resident memory of a process in megabytes (this one by default), from /proc.
double residentMegabytes(const QString& process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression line(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble();
}

// What one fix measured.
struct Timing
{
    qint64 firstPieceNanoseconds = -1;
    qint64 replacedNanoseconds = -1;
    int pieces = 0;
    QElapsedTimer sinceStart;
    // Cancels the reply of a fix that ran past its deadline.
    std::optional<CancelToken> abandon;
};

// Passes a real engine's reply through, with the reply's token limit set to `replyTokens` (the
// server gets the same limit on its command line), noting when the first piece arrives. A reply
// that stops at that limit ends normally here, so that both paths write their reply back.
class CappedEngine : public TextEngine
{
public:
    CappedEngine(std::unique_ptr<TextEngine> engine, Timing& timing)
        : m_engine(std::move(engine))
        , m_timing(timing)
    { }

    TextStream stream(GenerationRequest request, CancelToken token) override
    {
        request.maxTokens = replyTokens;
        const CancelToken abandon = token.child();
        m_timing.abandon = abandon;
        TextStream reply = m_engine->stream(std::move(request), abandon);
        QCORO_FOREACH(StreamItem & item, reply)
        {
            if (std::holds_alternative<QString>(item)) {
                if (m_timing.pieces++ == 0)
                    m_timing.firstPieceNanoseconds = m_timing.sinceStart.nsecsElapsed();
                co_yield item;
                continue;
            }
            if (std::get<StreamFailure>(item) != StreamFailure(EngineError::truncated()))
                co_yield item;
            co_return;
        }
    }

private:
    std::unique_ptr<TextEngine> m_engine;
    Timing& m_timing;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the event loop until `done` or the timeout.
bool waitFor(const std::function<bool()>& done, int timeoutMilliseconds = 120'000)
{
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&late] { late = true; });
    deadline.start(timeoutMilliseconds);
    while (!done() && !late)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !late;
}

QCoro::Task<> preload(QString path, bool& done)
{
    co_await LlamaRuntime::shared().preload(path, modelName);
    done = true;
}

struct Path
{
    const char* name;
    std::function<std::unique_ptr<TextEngine>()> makeEngine;
    std::vector<double> firstPiece;
    std::vector<double> replaced;
    int pieces = 0;
    bool pastDeadline = false;
};

// One fix of a sentence with a typo, selected whole; false when it failed (past the deadline is
// no failure).
bool runFix(CoordinatorScene& scene, Path& path, int round, QString& failure)
{
    Timing timing;
    scene.makeRealEngine = [&path, &timing] { return std::make_unique<CappedEngine>(path.makeEngine(), timing); };
    const QString sentence
        = QStringLiteral("The meeting on the %1th is moved to tomorow, so please tell the team before friday.")
              .arg(round);
    scene.field->text = sentence;
    scene.field->selection = TextRange {0, sentence.size()};
    const qsizetype writesBefore = scene.field->selectedTextWrites.size();
    const qsizetype toastsBefore = scene.feedback.toasts.size();
    timing.sinceStart.start();
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    auto warned = [&] {
        for (qsizetype index = toastsBefore; index < scene.feedback.toasts.size(); ++index) {
            if (scene.feedback.toasts[index].view.style == Toast::Style::Warning)
                return true;
        }
        return false;
    };
    const bool finished = waitFor(
        [&] { return scene.field->selectedTextWrites.size() > writesBefore || warned(); }, fixDeadlineMilliseconds);
    const qint64 replaced = timing.sinceStart.nsecsElapsed();
    if (!finished && timing.abandon)
        timing.abandon->cancel();
    scene.settle();
    if (finished && scene.field->selectedTextWrites.size() == writesBefore) {
        failure = QStringLiteral("%1: the text was not replaced (%2)")
                      .arg(QLatin1String(path.name),
                          scene.feedback.lastToast() ? scene.feedback.lastToast()->announcement() : QString());
        return false;
    }
    path.pastDeadline = !finished;
    path.firstPiece.push_back(double(timing.firstPieceNanoseconds < 0 ? replaced : timing.firstPieceNanoseconds) / 1e6);
    path.replaced.push_back(double(replaced) / 1e6);
    path.pieces = timing.pieces;
    std::fprintf(stderr, "%-12s round %2d: first piece %8.1f ms, replaced %8.1f ms, %d pieces%s\n", path.name, round,
        path.firstPiece.back(), path.replaced.back(), timing.pieces, finished ? "" : " (past the deadline)");
    return true;
}

int usableProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return CPU_COUNT(&allowed);
}

// The spinning processes of a load: none, half of the processors this process may use, all of them.
int hogsFor(int load)
{
    const int processors = usableProcessors();
    return load == 0 ? 0 : load == 1 ? std::max(1, processors / 2) : processors;
}

void BM_FixLocalAgainstServer(benchmark::State& state)
{
    const QString model = benchModel(state.range(0) == 0 ? ModelSize::Bench : ModelSize::SmallReal);
    if (model.isEmpty()) {
        state.SkipWithError("the model could not be written");
        return;
    }
    // The model loaded as a user's default model is, before the first fix.
    bool loaded = false;
    preload(model, loaded);
    waitFor([&loaded] { return loaded; });
    const double residentLoaded = residentMegabytes();

    test::LlamaServerProcess server(
        model, QString(), {"-n", QString::number(replyTokens)}, test::LlamaServerProcess::Sizing::ServerDefaults);
    if (!server.failure().isEmpty()) {
        state.SkipWithError(qPrintable(server.failure()));
        return;
    }
    Path local {"in-process", [&model] { return std::make_unique<LlamaEngine>(model, modelName); }};
    Path served {"llama-server", [&server] {
                     return std::make_unique<OpenAICompatibleEngine>(QStringLiteral("llama-server"), server.baseUrl(),
                         std::nullopt, QString::fromLatin1(test::LlamaServerProcess::modelName),
                         QMap<QString, QString>(), true, true);
                 }};

    CoordinatorScene scene;
    std::optional<test::ProcessorHogs> hogs;
    if (const int count = hogsFor(static_cast<int>(state.range(1))); count > 0)
        hogs.emplace(count);
    double load = 0;
    QString failure;
    for (auto _ : state) {
        // One fix each that is not counted (the server warmed its model up when it started).
        for (Path* path : {&local, &served}) {
            if (!runFix(scene, *path, 0, failure)) {
                state.SkipWithError(qPrintable(failure));
                return;
            }
            if (!path->pastDeadline) {
                path->firstPiece.clear();
                path->replaced.clear();
            }
        }
        load = loadAverage();
        for (int round = 1; round <= rounds; ++round) {
            // Turn about, the first of each round alternating, so that both meet the same load.
            Path* first = round % 2 ? &local : &served;
            Path* second = round % 2 ? &served : &local;
            for (Path* path : {first, second}) {
                if (!path->pastDeadline && !runFix(scene, *path, round, failure)) {
                    state.SkipWithError(qPrintable(failure));
                    return;
                }
            }
        }
        load = (load + loadAverage()) / 2;
    }
    state.counters["local_threads"] = LlamaRuntime::threadCount();
    state.counters["hogs"] = hogs ? hogs->count() : 0;
    hogs.reset();

    const double localFirst = median(local.firstPiece), localWhole = median(local.replaced);
    const double servedFirst = median(served.firstPiece), servedWhole = median(served.replaced);
    state.counters["local_first_ms"] = localFirst;
    state.counters["local_fix_ms"] = localWhole;
    state.counters["server_first_ms"] = servedFirst;
    state.counters["server_fix_ms"] = servedWhole;
    state.counters["ratio_first"] = servedFirst / localFirst;
    state.counters["ratio_fix"] = servedWhole / localWhole;
    state.counters["load"] = load;
    state.counters["pieces"] = local.pieces;
    state.counters["server_pieces"] = served.pieces;
    // 1: a fix ran past the deadline; the path's times are then lower bounds.
    state.counters["local_past_deadline"] = local.pastDeadline;
    state.counters["server_past_deadline"] = served.pastDeadline;
    state.counters["rss_before_mb"] = residentAtStart;
    state.counters["rss_loaded_mb"] = residentLoaded;
    state.counters["rss_after_mb"] = residentMegabytes();
    state.counters["server_rss_mb"] = residentMegabytes(QString::number(server.processId()));
    static const QRegularExpression threads(QStringLiteral("n_threads = (\\d+)"));
    state.counters["server_threads"] = threads.match(server.log()).captured(1).toDouble();
}
// model: 0 the bench's, 1 shaped like a small real one; load: 0 quiet, 1 half busy, 2 busy.
BENCHMARK(BM_FixLocalAgainstServer)
    ->ArgNames({"model", "load"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the program does; llama-server, started later, runs with the environment as it was.
    limitLlamaThreadSpinning(argv);
    QApplication application(argc, argv);
    residentAtStart = residentMegabytes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
