#pragma once

#include "memory/MemoryItem.h"
#include "platform/LanguageDetector.h"
#include "platform/SentenceEmbedder.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QThreadPool>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

// How close in meaning a request's text is to each memory: the cosine of their sentence vectors.
// English only; for any other language, or an undecided one, there are no similarities and ranking
// goes by words alone.
//
// Every operation runs on the scorer's own worker thread, one at a time and in the order asked, never
// on the main thread; the futures finish there and are awaited from the main thread. The embedding
// is loaded once, on the first vector asked for. Vectors are cached by exact text; past 3000 entries
// the cache is emptied whole before the next one is stored.
class MemorySemantics
{
public:
    static constexpr qsizetype largestCache = 3000;
    static constexpr qsizetype languageSampleCharacters = 500;
    static constexpr qsizetype queryCharacters = 1200;

    // `detector` must outlive the scorer and answer from any thread.
    MemorySemantics(std::unique_ptr<SentenceEmbedder> embedder, const LanguageDetector& detector);

    // The program's scorer, made on first use with our hashed n-gram embedding and the system's
    // language detector, and kept until the program exits.
    static MemorySemantics& shared();
    // Waits for the work already queued.
    ~MemorySemantics();

    MemorySemantics(const MemorySemantics&) = delete;
    MemorySemantics& operator=(const MemorySemantics&) = delete;

    QFuture<std::optional<std::vector<double>>> vector(const QString& text);
    // Item id → similarity in [-1, 1]; an item whose text has no vector is missing.
    QFuture<QHash<QUuid, double>> similarities(const QString& text, const QList<MemoryItem>& items);
    // The number of cached vectors, once the work queued before has run.
    QFuture<qsizetype> cacheSize();

private:
    // Worker thread only.
    std::optional<std::vector<double>> vectorNow(const QString& text);
    QHash<QUuid, double> similaritiesNow(const QString& text, const QList<MemoryItem>& items);

    std::unique_ptr<SentenceEmbedder> m_embedder;
    const LanguageDetector& m_detector;
    bool m_didLoad = false;
    bool m_embeddingAvailable = false;
    QHash<QString, std::vector<double>> m_vectors;
    // One thread: the serial context every operation runs on.
    QThreadPool m_worker;
};

// The cosine of two vectors; 0 when their lengths differ, either is empty or either is all zeros.
double cosineSimilarity(const std::vector<double>& first, const std::vector<double>& second);

} // namespace scrivlet
