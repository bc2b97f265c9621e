// The word diff of a 20,000-word document against a full rewrite of it (a translation, and a
// paraphrase in the same words) and against a copy with 1% of its words changed: time per diff,
// the peak memory the diff adds, and beside them git's exact minimal diff of the same token
// streams (`git diff --no-index --minimal` on files with one token per line) in the same run.

#include "model/TextDiff.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

using namespace scrivlet;

extern char** environ;

namespace {

constexpr int documentWords = 20000;

// Pronounceable made-up words; two vocabularies from different letters never share a word.
QStringList vocabulary(QRandomGenerator& random, const QString& consonants, const QString& vowels, int size)
{
    QStringList words;
    QSet<QString> seen;
    while (words.size() < size) {
        QString word;
        const int syllables = 1 + int(random.bounded(3));
        for (int syllable = 0; syllable < syllables; ++syllable) {
            word += consonants[random.bounded(int(consonants.size()))];
            word += vowels[random.bounded(int(vowels.size()))];
        }
        if (!seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
    }
    return words;
}

// Word choice by Zipf's law, as in natural text: a few words are everywhere, most are rare.
class ZipfWords
{
public:
    ZipfWords(QStringList words)
        : m_words(std::move(words))
    {
        double total = 0;
        for (qsizetype rank = 1; rank <= m_words.size(); ++rank) {
            total += 1.0 / double(rank);
            m_cumulative.push_back(total);
        }
    }

    QString pick(QRandomGenerator& random) const
    {
        const double target = random.generateDouble() * m_cumulative.back();
        const auto found = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), target);
        return m_words[qsizetype(found - m_cumulative.begin())];
    }

private:
    QStringList m_words;
    std::vector<double> m_cumulative;
};

// A document as sentences of words; punctuation and paragraph breaks are laid out by write().
using Sentence = QStringList;

QString write(const QList<Sentence>& sentences)
{
    QString text;
    for (qsizetype index = 0; index < sentences.size(); ++index) {
        const Sentence& sentence = sentences[index];
        for (qsizetype word = 0; word < sentence.size(); ++word) {
            QString piece = sentence[word];
            if (word == 0)
                piece[0] = piece[0].toUpper();
            text += piece;
            if (word + 1 < sentence.size())
                text += (word % 7 == 6) ? QStringLiteral(", ") : QStringLiteral(" ");
        }
        text += QLatin1Char('.');
        if (index + 1 < sentences.size())
            text += (index % 6 == 5) ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    return text;
}

struct Corpus
{
    QString original;
    QString translation;
    QString paraphrase;
    QString onePercentChanged;
};

const Corpus& corpus()
{
    static const Corpus made = [] {
        QRandomGenerator random(2024);
        const ZipfWords english(vocabulary(random, "bcdfghklmnprstvw", "aeiou", 8000));
        const ZipfWords other(vocabulary(random, "BCDFGHKLMNPRSTVW", "AEIOUY", 8000));
        QList<Sentence> original;
        int words = 0;
        while (words < documentWords) {
            Sentence sentence;
            for (int length = std::min(8 + int(random.bounded(18)), documentWords - words); length > 0; --length)
                sentence.append(english.pick(random));
            words += int(sentence.size());
            original.append(sentence);
        }
        auto rewrite = [&](const ZipfWords& vocabulary) {
            QList<Sentence> result;
            for (const Sentence& sentence : original) {
                Sentence rewritten;
                const int length
                    = std::max(1, int(std::lround(double(sentence.size()) * (0.8 + 0.4 * random.generateDouble()))));
                for (int word = 0; word < length; ++word)
                    rewritten.append(vocabulary.pick(random));
                result.append(rewritten);
            }
            return write(result);
        };
        QList<Sentence> changed = original;
        for (int change = 0; change < documentWords / 100; ++change) {
            Sentence& sentence = changed[random.bounded(int(changed.size()))];
            sentence[random.bounded(int(sentence.size()))] = english.pick(random) + QStringLiteral("x");
        }
        return Corpus {write(original), rewrite(other), rewrite(english), write(changed)};
    }();
    return made;
}

qint64 statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
    }
    return 0;
}

// How far the resident set rises above its level before one diff: free heap pages are handed
// back first and the high-water mark is reset, so the figure is what the diff itself needs.
double peakMegabytesOfOneDiff(const QString& oldText, const QString& newText)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const qint64 before = statusKilobytes("VmRSS");
    {
        const TextDiff diff(oldText, newText);
        benchmark::DoNotOptimize(diff.changeCount());
    }
    return double(statusKilobytes("VmHWM") - before) / 1024.0;
}

struct GitFigures
{
    double milliseconds = 0;
    double peakMegabytes = 0;
};

// One token per line; line breaks inside white-space tokens are escaped so that equal tokens
// stay equal lines.
void writeTokens(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    for (QString token : TextDiff::tokens(text)) {
        token.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        file.write(token.toUtf8());
        file.write("\n");
    }
}

// The best of three runs of git's minimal diff, with the peak resident set of that run.
GitFigures gitMinimalDiff(const QString& oldText, const QString& newText)
{
    QTemporaryDir folder;
    const QString oldPath = folder.filePath("old.tokens");
    const QString newPath = folder.filePath("new.tokens");
    writeTokens(oldPath, oldText);
    writeTokens(newPath, newText);
    const QByteArray oldFile = oldPath.toLocal8Bit();
    const QByteArray newFile = newPath.toLocal8Bit();
    const char* arguments[] = {"git", "diff", "--no-index", "--minimal", "--no-color", "--no-ext-diff",
        oldFile.constData(), newFile.constData(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    GitFigures best {1e12, 0};
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        pid_t child = 0;
        if (posix_spawnp(&child, "git", &actions, nullptr, const_cast<char**>(arguments), environ) != 0)
            return {};
        int status = 0;
        rusage usage {};
        wait4(child, &status, 0, &usage);
        const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
        if (milliseconds < best.milliseconds)
            best = {milliseconds, double(usage.ru_maxrss) / 1024.0};
    }
    posix_spawn_file_actions_destroy(&actions);
    return best;
}

void diffBenchmark(benchmark::State& state, const QString& newText)
{
    const QString& oldText = corpus().original;
    const double peak = peakMegabytesOfOneDiff(oldText, newText);
    int changes = 0;
    for (auto _ : state) {
        const TextDiff diff(oldText, newText);
        changes = diff.changeCount();
        benchmark::DoNotOptimize(changes);
    }
    const GitFigures git = gitMinimalDiff(oldText, newText);
    state.counters["peak_MB"] = peak;
    state.counters["changes"] = changes;
    state.counters["tokens"] = double(TextDiff::tokens(oldText).size() + TextDiff::tokens(newText).size());
    state.counters["git_minimal_ms"] = git.milliseconds;
    state.counters["git_peak_MB"] = git.peakMegabytes;
}

void fullRewriteTranslation(benchmark::State& state)
{
    diffBenchmark(state, corpus().translation);
}

void fullRewriteSameWords(benchmark::State& state)
{
    diffBenchmark(state, corpus().paraphrase);
}

void onePercentOfWordsChanged(benchmark::State& state)
{
    diffBenchmark(state, corpus().onePercentChanged);
}

} // namespace

BENCHMARK(fullRewriteTranslation)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(fullRewriteSameWords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(onePercentOfWordsChanged)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
