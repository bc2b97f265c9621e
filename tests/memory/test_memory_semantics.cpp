/*
 * Checks how MemorySemantics scores memories against a text, using a fake language detector and a
 * fake embedder that count what they are asked. makeSemantics() builds a fresh set for a test and
 * keeps a way to reach both fakes, so a test can show that work was skipped as well as what came
 * out. Answers arrive as futures, which wait() turns into plain values. The last test leaves
 * MemorySemantics out and calls the hashed embedder itself.
 */
#include "memory/MemorySemantics.h"
#include "platform/fake/FakeLanguageDetector.h"
#include "platform/fake/FakeSentenceEmbedder.h"
#include "platform/linux/HashedNgramEmbedder.h"

#include <QTest>

using namespace scrivlet;

namespace {

const LanguageGuess english {QStringLiteral("en"), 0.9};

// Blocks this thread without running its event loop, so the work behind the future must be able to
// finish without it.
template <typename Value> Value wait(QFuture<Value> future)
{
    future.waitForFinished();
    return future.result();
}

MemoryItem item(const QString& text)
{
    return {.id = QUuid::createUuid(), .text = text};
}

} // namespace

class TestMemorySemantics : public QObject
{
    Q_OBJECT

private:
    // Borrowed: the MemorySemantics made last owns the embedder, so this pointer is good only
    // while that object lives. The detector stays with the test class and is passed by reference,
    // so it has to outlive the semantics that asks it.
    FakeSentenceEmbedder* m_embedder = nullptr;
    std::unique_ptr<FakeLanguageDetector> m_detector;

    // Every text reads as English unless a test says otherwise.
    std::unique_ptr<MemorySemantics> makeSemantics(bool available = true)
    {
        auto embedder = std::make_unique<FakeSentenceEmbedder>(available);
        // Taken before the move below, which leaves the local pointer empty.
        m_embedder = embedder.get();
        m_detector = std::make_unique<FakeLanguageDetector>();
        m_detector->answer = english;
        return std::make_unique<MemorySemantics>(std::move(embedder), *m_detector);
    }

private slots:
    void similaritiesAreCosines()
    {
        auto semantics = makeSemantics();
        const MemoryItem near = item(QStringLiteral("near"));
        const MemoryItem far = item(QStringLiteral("far"));
        const MemoryItem none = item(QStringLiteral("no vector"));
        m_embedder->setVector(QStringLiteral("en: query"), {1.0, 0.0});
        m_embedder->setVector(QStringLiteral("near"), {2.0, 0.0});
        m_embedder->setVector(QStringLiteral("far"), {0.0, -3.0});
        const auto similarities = wait(semantics->similarities(QStringLiteral("en: query"), {near, far, none}));
        // The memory without a vector is left out, not scored 0. The size has to show this, since
        // value() also gives 0.0 for an id that is absent. Length does not count: {1, 0} against
        // {2, 0} is 2 / (1 * 2) = 1.
        QCOMPARE(similarities.size(), 2);
        QCOMPARE(similarities.value(near.id), 1.0);
        QCOMPARE(similarities.value(far.id), 0.0);
    }

    void otherLanguagesGiveNothingAndEmbedNothing()
    {
        auto semantics = makeSemantics();
        m_embedder->setFallback({1.0});
        m_detector->answer.reset();
        m_detector->answers.insert(QStringLiteral("Wir treffen uns morgen"), {QStringLiteral("de"), 0.9});
        QVERIFY(wait(semantics->similarities(QStringLiteral("Wir treffen uns morgen"), {item("a")})).isEmpty());
        QVERIFY(wait(semantics->similarities(QStringLiteral("???"), {item("a")})).isEmpty());
        // The language is settled before anything is embedded, so neither the German text nor the
        // undetected one costs a vector call.
        QCOMPARE(m_embedder->vectorCalls(), 0);
        // With no memories to score, even the detector is not asked: "hello" is missing from the
        // list checked next.
        QVERIFY(wait(semantics->similarities(QStringLiteral("hello"), {})).isEmpty());
        QCOMPARE(m_detector->askedAbout(), QStringList({"Wir treffen uns morgen", "???"}));
    }

    void onlyTheOpeningDecidesAndIsEmbedded()
    {
        auto semantics = makeSemantics();
        m_embedder->setFallback({1.0});
        const QString text = QStringLiteral("en: ") + QString(5000, u'x');
        const auto similarities = wait(semantics->similarities(text, {item(QStringLiteral("memory"))}));
        QCOMPARE(similarities.size(), 1);
        QCOMPARE(m_detector->askedAbout().last().size(), 500);
        QCOMPARE(wait(semantics->cacheSize()), 2); // the first 1200 characters, and the memory
        QCOMPARE(m_embedder->vectorCalls(), 2);
    }

    void vectorsAreCachedAndTheCacheIsBounded()
    {
        auto semantics = makeSemantics();
        m_embedder->setFallback({1.0, 2.0});
        wait(semantics->vector(QStringLiteral("same")));
        wait(semantics->vector(QStringLiteral("same")));
        QCOMPARE(m_embedder->vectorCalls(), 1);
        // These futures are not waited for, yet the size read next must count them: "same" and
        // 3000 numbers make 3001. One more text then leaves a single entry, so a full cache is
        // emptied at once and not trimmed entry by entry.
        for (int index = 0; index < 3000; ++index)
            semantics->vector(QString::number(index));
        QCOMPARE(wait(semantics->cacheSize()), 3001);
        wait(semantics->vector(QStringLiteral("one more")));
        QCOMPARE(wait(semantics->cacheSize()), 1);
        QCOMPARE(m_embedder->loads(), 1);
    }

    // A failed load is remembered: the second request, though it comes through similarities(),
    // does not try again.
    void noEmbeddingLoadsOnce()
    {
        auto semantics = makeSemantics(false);
        QCOMPARE(wait(semantics->vector(QStringLiteral("a"))), std::nullopt);
        QVERIFY(wait(semantics->similarities(QStringLiteral("en: b"), {item("c")})).isEmpty());
        QCOMPARE(m_embedder->loads(), 1);
        QCOMPARE(m_embedder->vectorCalls(), 0);
    }

    void repeatedIdKeepsTheLaterValue()
    {
        auto semantics = makeSemantics();
        m_embedder->setVector(QStringLiteral("en: q"), {1.0, 0.0});
        m_embedder->setVector(QStringLiteral("first"), {0.0, 1.0});
        m_embedder->setVector(QStringLiteral("second"), {1.0, 0.0});
        MemoryItem first = item(QStringLiteral("first"));
        // The copy shares the id, and results are keyed by id. The first text is at right angles
        // to the query (0), the second points the same way (1), so 1.0 shows which one won.
        MemoryItem second = first;
        second.text = QStringLiteral("second");
        const auto similarities = wait(semantics->similarities(QStringLiteral("en: q"), {first, second}));
        QCOMPARE(similarities.size(), 1);
        QCOMPARE(similarities.value(first.id), 1.0);
    }

    void hashedEmbedderIsDeterministicAndNormalised()
    {
        HashedNgramEmbedder embedder;
        QVERIFY(embedder.load());
        const auto first = embedder.vector(QStringLiteral("My dog is called Biscuit"));
        QVERIFY(first);
        QCOMPARE(int(first->size()), HashedNgramEmbedder::dimensions);
        QVERIFY(qAbs(cosineSimilarity(*first, *first) - 1.0) < 1e-12);
        QCOMPARE(embedder.vector(QStringLiteral("My dog is called Biscuit")), first);
        // Only the order of the two scores is checked, as their exact values depend on the
        // hashing. The related sentence shares "dog" and "Biscuit" with the first.
        const double related
            = cosineSimilarity(*first, *embedder.vector(QStringLiteral("Biscuit the dog needs a walk")));
        const double unrelated = cosineSimilarity(*first, *embedder.vector(QStringLiteral("Quarterly tax invoice")));
        QVERIFY(related > unrelated);
        QCOMPARE(embedder.vector(QStringLiteral("?! …")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestMemorySemantics)
#include "test_memory_semantics.moc"
