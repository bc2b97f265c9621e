#include "memory/MemorySemantics.h"

#include "memory/MemoryCharacters.h"
#include "platform/linux/HashedNgramEmbedder.h"

#include <QPromise>

#include <cmath>
#include <memory>

namespace scrivlet {
namespace {

// Runs `work` on the worker and hands its result back through a future with no task attached, so
// that a caller who waits on the future cannot pull the work onto its own thread (QtConcurrent's
// futures let waitForFinished() run a queued task in place), which would break the one-at-a-time
// order and put the work on the main thread.
template <typename Result, typename Work> QFuture<Result> runOnWorker(QThreadPool& worker, Work work)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    worker.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace

MemorySemantics::MemorySemantics(std::unique_ptr<SentenceEmbedder> embedder, const LanguageDetector& detector)
    : m_embedder(std::move(embedder))
    , m_detector(detector)
{
    m_worker.setMaxThreadCount(1);
}

MemorySemantics& MemorySemantics::shared()
{
    // Never destroyed: its worker may still be busy when the program ends.
    static MemorySemantics* instance
        = new MemorySemantics(std::make_unique<HashedNgramEmbedder>(), LanguageDetector::standard());
    return *instance;
}

MemorySemantics::~MemorySemantics()
{
    m_worker.waitForDone();
}

QFuture<std::optional<std::vector<double>>> MemorySemantics::vector(const QString& text)
{
    return runOnWorker<std::optional<std::vector<double>>>(m_worker, [this, text] { return vectorNow(text); });
}

QFuture<QHash<QUuid, double>> MemorySemantics::similarities(const QString& text, const QList<MemoryItem>& items)
{
    return runOnWorker<QHash<QUuid, double>>(m_worker, [this, text, items] { return similaritiesNow(text, items); });
}

QFuture<qsizetype> MemorySemantics::cacheSize()
{
    return runOnWorker<qsizetype>(m_worker, [this] { return m_vectors.size(); });
}

std::optional<std::vector<double>> MemorySemantics::vectorNow(const QString& text)
{
    if (const auto cached = m_vectors.constFind(text); cached != m_vectors.constEnd())
        return *cached;
    if (!m_didLoad) {
        m_didLoad = true;
        m_embeddingAvailable = m_embedder->load();
    }
    if (!m_embeddingAvailable)
        return std::nullopt;
    std::optional<std::vector<double>> made = m_embedder->vector(text);
    if (!made)
        return std::nullopt;
    if (m_vectors.size() > largestCache)
        m_vectors.clear();
    m_vectors.insert(text, *made);
    return made;
}

QHash<QUuid, double> MemorySemantics::similaritiesNow(const QString& text, const QList<MemoryItem>& items)
{
    if (items.isEmpty())
        return {};
    const QString sample = MemoryText::leadingCharacters(text, languageSampleCharacters).toString();
    const std::optional<LanguageGuess> language = m_detector.dominantLanguage(sample);
    if (!language || language->code != QStringLiteral("en"))
        return {};
    const auto query = vectorNow(MemoryText::leadingCharacters(text, queryCharacters).toString());
    if (!query)
        return {};
    QHash<QUuid, double> similarities;
    for (const MemoryItem& item : items) {
        if (const auto memory = vectorNow(item.text))
            similarities.insert(item.id, cosineSimilarity(*query, *memory));
    }
    return similarities;
}

double cosineSimilarity(const std::vector<double>& first, const std::vector<double>& second)
{
    if (first.size() != second.size() || first.empty())
        return 0;
    double dot = 0;
    double firstSquares = 0;
    double secondSquares = 0;
    for (size_t index = 0; index < first.size(); ++index) {
        dot += first[index] * second[index];
        firstSquares += first[index] * first[index];
        secondSquares += second[index] * second[index];
    }
    if (firstSquares <= 0 || secondSquares <= 0)
        return 0;
    return dot / (std::sqrt(firstSquares) * std::sqrt(secondSquares));
}

} // namespace scrivlet
