// Ranking before a request: 10,000 memories (ten times the store's cap) against a 500-word draft,
// broad mode with similarities for every memory the scorer would be asked about.

#include "memory/MemoryRanker.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace scrivlet;

namespace {

// A vocabulary of made-up words, a few of them names and a few accented, so both the plain and the
// Unicode paths of the tokenizer are taken.
QStringList vocabulary(std::mt19937& random)
{
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // At least three letters, so `word[0]` below exists for each word.
    std::uniform_int_distribution<int> length(3, 10);
    std::uniform_int_distribution<int> letter(0, 25);
    QStringList words;
    for (int index = 0; index < 4000; ++index) {
        QString word;
        const int size = length(random);
        for (int position = 0; position < size; ++position)
            word.append(letters[letter(random)]);
        // Words 0, 10, 20 and so on get a capital, 400 of the 4000; the accent below goes to each
        // 25th, 160 in all. Multiples of 50 get both.
        if (index % 10 == 0)
            word[0] = word[0].toUpper();
        if (index % 25 == 0)
            word.append(u'é');
        words.append(word);
    }
    return words;
}

// Draws with replacement, so a word can come up more than once. `words` must not be empty: the
// upper bound of `pick` would fall to -1, below the lower one.
QString sentence(std::mt19937& random, const QStringList& words, int count)
{
    std::uniform_int_distribution<qsizetype> pick(0, words.size() - 1);
    QStringList chosen;
    for (int index = 0; index < count; ++index)
        chosen.append(words[pick(random)]);
    return chosen.join(u' ') + u'.';
}

struct Workload
{
    QList<MemoryItem> memories;
    QString draft;
    QHash<QUuid, double> similarities;
};

Workload makeWorkload()
{
    // The fixed seed repeats the same texts, kinds and similarities from run to run with the same
    // standard library. The ids come from `createUuid` and differ each time.
    std::mt19937 random(20260307);
    const QStringList words = vocabulary(random);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> sentenceLength(4, 14);
    std::uniform_real_distribution<double> similarity(-0.1, 0.8);
    const QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);

    Workload workload;
    for (int index = 0; index < 10000; ++index) {
        const int roll = percent(random);
        // The cuts give about 40% About, 15% Style, 20% Word and 25% Learned: a roll of 54 is
        // Style, 55 is Word.
        const MemoryKind kind = roll < 40 ? MemoryKind::About
            : roll < 55                   ? MemoryKind::Style
            : roll < 75                   ? MemoryKind::Word
                                          : MemoryKind::Learned;
        // Braced initialisers are evaluated from top to bottom, so text, app and pin draw from
        // `random` in that order; moving a field that draws changes all the data after it.
        // `created` grows by one minute per memory, which spreads 10,000 of them over almost seven
        // days.
        MemoryItem item {
            .id = QUuid::createUuid(),
            .text
            = kind == MemoryKind::Word ? words[index % words.size()] : sentence(random, words, sentenceLength(random)),
            .kind = kind,
            .appName = percent(random) < 10 ? std::optional<QString>(QStringLiteral("Mail")) : std::nullopt,
            .isPinned = percent(random) < 3,
            .created = start.addSecs(index * 60),
        };
        // Pinned memories, Style and Word get no entry, which leaves roughly 6,300 similarities.
        if (!item.isPinned && (kind == MemoryKind::About || kind == MemoryKind::Learned))
            workload.similarities.insert(item.id, similarity(random));
        workload.memories.append(item);
    }
    workload.draft = sentence(random, words, 500);
    return workload;
}

void rankInBroadMode(benchmark::State& state)
{
    // Built before the loop, so generating the data is not timed.
    const Workload workload = makeWorkload();
    const std::optional<QString> app = QStringLiteral("Mail");
    qsizetype chosen = 0;
    for (auto _ : state) {
        const auto matches = MemoryRanker::rank(workload.memories, workload.draft, app, true, workload.similarities);
        chosen = matches.size();
        benchmark::DoNotOptimize(chosen);
    }
    state.counters["chosen"] = double(chosen);
}

} // namespace

BENCHMARK(rankInBroadMode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
