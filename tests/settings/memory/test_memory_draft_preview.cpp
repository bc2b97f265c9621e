#include "settings/memory/MemoryDraftPreview.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;

namespace {

// Holds every lookup until the test answers the text it was asked about: a scorer as slow as
// the test wants.
class SlowScorer : public QObject
{
    Q_OBJECT

public:
    QStringList asked;
    // Lookups answered so far; whoever awaited one has run on by the time this grows.
    int finished = 0;

    MemoryDraftPreview::Lookup lookup()
    {
        return [this](QString text) { return answer(this, std::move(text)); };
    }

    static QList<MemoryRanker::Match> matchesFor(const QString& text)
    {
        const MemoryItem item {.id = QUuid::createUuid(), .text = text, .kind = MemoryKind::About};
        return {MemoryRanker::Match {.item = item, .score = 1, .reason = MemoryRanker::Reason::Related}};
    }

signals:
    void answered(const QString& text);

private:
    static QCoro::Task<QList<MemoryRanker::Match>> answer(SlowScorer* scorer, QString text)
    {
        scorer->asked.append(text);
        for (;;) {
            const QString answered = co_await qCoro(scorer, &SlowScorer::answered);
            if (answered == text)
                break;
        }
        ++scorer->finished;
        co_return matchesFor(text);
    }
};

QString textOf(const MemoryDraftPreview& preview)
{
    return preview.matches().isEmpty() ? QString() : preview.matches().first().item.text;
}

} // namespace

class TestMemoryDraftPreview : public QObject
{
    Q_OBJECT

private slots:
    void aSearchEmptiesThePreviewAtOnce()
    {
        SlowScorer scorer;
        MemoryDraftPreview preview(scorer.lookup());
        const QString draft = QStringLiteral("please fix my long draft");
        preview.setText(draft);
        QTRY_COMPARE(scorer.asked, QStringList {draft});
        emit scorer.answered(draft);
        QTRY_COMPARE(textOf(preview), draft);

        QSignalSpy changed(&preview, &MemoryDraftPreview::matchesChanged);
        preview.setText(QStringLiteral("please fix my"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(preview.matches().isEmpty());
    }

    void fastTypingNeverLandsAStalePreview()
    {
        SlowScorer scorer;
        MemoryDraftPreview preview(scorer.lookup());
        const QString first = QStringLiteral("one two three four");
        const QString second = QStringLiteral("one two three four five");
        preview.setText(first);
        QTRY_COMPARE(scorer.asked, QStringList {first});
        // The user types on while the first draft is being ranked.
        preview.setText(second);
        QTRY_COMPARE(scorer.asked, QStringList({first, second}));
        emit scorer.answered(second);
        QTRY_COMPARE(textOf(preview), second);
        // The first lookup returns late: it must not replace the newer preview.
        emit scorer.answered(first);
        QTRY_COMPARE(scorer.finished, 2);
        QCOMPARE(textOf(preview), second);

        // Back to a plain search while a lookup runs: its late answer must not show "Would use".
        const QString third = QStringLiteral("one two three four five six");
        preview.setText(third);
        QTRY_COMPARE(scorer.asked.size(), 3);
        preview.setText(QStringLiteral("one"));
        emit scorer.answered(third);
        QTRY_COMPARE(scorer.finished, 3);
        QVERIFY(preview.matches().isEmpty());
    }

    void keystrokesWithinTheQuietSpellAskOnce()
    {
        SlowScorer scorer;
        MemoryDraftPreview preview(scorer.lookup());
        preview.setText(QStringLiteral("a b c d"));
        preview.setText(QStringLiteral("a b c de"));
        preview.setText(QStringLiteral("a b c def"));
        QTRY_COMPARE(scorer.asked, QStringList {QStringLiteral("a b c def")});
    }

    void aLookupOutlivingThePreviewTouchesNothing()
    {
        SlowScorer scorer;
        auto preview = std::make_unique<MemoryDraftPreview>(scorer.lookup());
        const QString draft = QStringLiteral("one two three four");
        preview->setText(draft);
        QTRY_COMPARE(scorer.asked.size(), 1);
        preview.reset();
        emit scorer.answered(draft);
        // The late answer has run its course without touching the freed preview (the sanitizers
        // and a crash would tell).
        QTRY_COMPARE(scorer.finished, 1);
    }
};

QTEST_GUILESS_MAIN(TestMemoryDraftPreview)
#include "test_memory_draft_preview.moc"
