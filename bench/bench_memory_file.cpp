// Opening a 100 MB "memory.json" (about 400,000 memories): the time to read it and the peak of
// memory the read adds on top of what the process held, against the file's size. The file is
// read one element at a time, so the peak stays a small multiple of the file.

#include "memory/MemoryItem.h"
#include "memory/MemoryStore.h"
#include "platform/fake/FakeClock.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

using namespace scrivlet;

namespace {

constexpr qint64 targetFileBytes = 100LL << 20;

// A line of /proc/self/status in kilobytes ("VmHWM", "VmRSS").
qint64 statusKilobytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0)
            return std::stoll(line.substr(name.size() + 1));
    }
    return 0;
}

// Starts a new peak at the memory held now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

QString writeMemoryFile(const QString& path)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> wordLength(2, 9);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QDateTime created = QDateTime::fromSecsSinceEpoch(1'750'000'000);
    file.write("[");
    qint64 index = 0;
    while (file.size() < targetFileBytes) {
        QString text;
        for (int word = 0; word < 30; ++word) {
            const int length = wordLength(random);
            for (int character = 0; character < length; ++character)
                text.append(QChar(letter(random)));
            text.append(u' ');
        }
        MemoryItem item;
        item.id = QUuid::createUuid();
        item.text = text.trimmed();
        item.kind = index % 3 == 0 ? MemoryKind::Style : MemoryKind::About;
        if (index % 5 == 0)
            item.appName = QStringLiteral("Text Editor");
        item.created = created.addSecs(index);
        item.uses = index % 7;
        if (index % 2 == 0)
            item.lastUsed = created.addSecs(index + 60);
        if (index++ > 0)
            file.write(",");
        file.write(QByteArray::fromStdString(writeMemoryItem(item).dump()));
    }
    file.write("]");
    return path;
}

void openingALargeMemoryFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writeMemoryFile(folder.filePath(QStringLiteral("memory.json")));
    const double fileMB = double(QFile(path).size()) / double(1 << 20);
    FakeClock clock(QDateTime::currentDateTime());
    double peakMB = 0;
    qsizetype items = 0;
    for (auto _ : state) {
        const qint64 before = statusKilobytes("VmRSS");
        resetPeak();
        MemoryStore store(path, nullptr, clock);
        peakMB = double(statusKilobytes("VmHWM") - before) / 1024.0;
        items = store.items().size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["file_MB"] = fileMB;
    state.counters["items"] = double(items);
    state.counters["peak_added_MB"] = peakMB;
    state.counters["peak_per_file_byte"] = peakMB / fileMB;
}

BENCHMARK(openingALargeMemoryFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
