// Download and verify a 1 GB model file from a file server on 127.0.0.1 through LocalModelStore
// (write as the data arrives, then SHA-256 off the main thread), beside `curl -o` followed by
// `sha256sum` on the same file from the same server, in the same run. The file is generated in a
// temporary folder at start and removed at exit; each round's download is removed after it.

#include "core/UserDefaults.h"
#include "engines/LocalModelStore.h"
#include "support/LoopbackFileServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace scrivlet;

namespace {

// Also given to the store as the model's `sizeBytes`, so the expected and the served length agree.
constexpr qint64 fileSize = 1'000'000'000;

// Members are initialised in the order they are declared, and each needs the one before it: the
// path lies in the folder, and writing the file at that path yields the digest. Reordering them
// breaks this.
struct ServedFile
{
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("served.gguf"));
    QString digest = test::writePatternFile(path, fileSize);
};

ServedFile& servedFile()
{
    // Built on the first call and then shared, so both benchmarks read the same file and it is
    // written once, ahead of their timed loops.
    static ServedFile file;
    return file;
}

void storeDownloadsAndVerifies(benchmark::State& state)
{
    ServedFile& served = servedFile();
    test::LoopbackFileServer server(served.path);
    QTemporaryDir work;
    UserDefaults defaults(work.filePath(QStringLiteral("defaults.json")));
    const LocalModelInfo model {
        .id = QStringLiteral("bench"),
        .name = QStringLiteral("Bench"),
        .strength = {},
        .downloadURL = QUrl(server.url()),
        .fileName = QStringLiteral("bench.gguf"),
        .sizeBytes = fileSize,
        .sha256 = served.digest,
        .memoryGB = 1,
        .isRecommended = false,
        .isCustom = false,
        .colorHex = QStringLiteral("000000"),
    };
    LocalModelStore store(defaults, work.filePath(QStringLiteral("Models")), {model});
    for (auto _ : state) {
        QEventLoop loop;
        // `loop` is the context object, so the connection goes away with it at the end of the
        // round. Without it, a later state change would call `quit` on a destroyed loop.
        QObject::connect(&store, &LocalModelStore::statesChanged, &loop, [&] {
            const LocalModelStore::State::Kind kind = store.state(model.id).kind;
            if (kind == LocalModelStore::State::Kind::Downloaded || kind == LocalModelStore::State::Kind::Failed)
                loop.quit();
        });
        store.download(model.id);
        loop.exec();
        if (store.state(model.id) != LocalModelStore::State::downloaded())
            state.SkipWithError(qPrintable(store.state(model.id).message));
        state.PauseTiming();
        // The file is deleted directly and not through the store, so the store has to refresh its
        // states before the next round. Both steps stay off the clock.
        QFile::remove(*store.path(model.id));
        store.refreshStates();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void curlThenSha256sum(benchmark::State& state)
{
    ServedFile& served = servedFile();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString sha256sum = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    // The tools are looked up once, before the loop, so the search is not part of the figures.
    if (curl.isEmpty() || sha256sum.isEmpty()) {
        state.SkipWithError("curl or sha256sum is not installed");
        return;
    }
    test::LoopbackFileServer server(served.path);
    QTemporaryDir work;
    const QString target = work.filePath(QStringLiteral("bench.gguf"));
    for (auto _ : state) {
        QProcess download;
        download.start(curl, {"-s", "-S", "-o", target, server.url()});
        // Ten minutes in place of Qt's default wait of 30 seconds, which a file this large could
        // exceed. Without `-f`, curl also exits with 0 on an HTTP error reply; the digest check
        // below catches that.
        if (!download.waitForFinished(600'000) || download.exitCode() != 0)
            state.SkipWithError("curl failed");
        QProcess hash;
        hash.start(sha256sum, {target});
        // `sha256sum` prints the digest first and the file name after it, so only the start of the
        // output is compared.
        if (!hash.waitForFinished(600'000) || !hash.readAllStandardOutput().startsWith(served.digest.toLatin1()))
            state.SkipWithError("sha256sum failed");
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

} // namespace

// Real time, because the work is done in child processes and on other threads, which the main
// thread's CPU time leaves out. Three fixed rounds move 3 GB per benchmark.
BENCHMARK(curlThenSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(storeDownloadsAndVerifies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run: their event loop and processes depend on it.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
