/*
 * Pins down how MemoryRanker picks memories for a text: who is a candidate, the score and reason
 * of each, and the quotas and length budget that cut the list, in narrow and in broad (semantic)
 * mode. Items come from memory(), go through the rank() wrapper and are compared by text, reason
 * or score. Similarities are passed in as plain numbers by id, so no model is involved. The last
 * tests cover turning chosen items into a MemoryContext and ordering search matches.
 */
#include "memory/MemoryContextFromItems.h"
#include "memory/MemoryRanker.h"

#include <QTest>

using namespace scrivlet;
using MemoryRanker::Reason;

namespace {

const QDateTime baseTime = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// Lets a call name only what matters to its test. Designated initialisers must follow the
// declaration order, so appName comes before isPinned, and minutes last.
struct MemoryOptions
{
    std::optional<QString> appName = std::nullopt;
    bool isPinned = false;
    int minutes = 0; // created this many minutes after baseTime
};

// Negative minutes date the item before baseTime. Items given the same minutes have equal dates,
// so a test that depends on order must set them apart.
MemoryItem memory(const QString& text, MemoryKind kind, MemoryOptions options = {})
{
    return {
        .id = QUuid::createUuid(),
        .text = text,
        .kind = kind,
        .appName = options.appName,
        .isPinned = options.isPinned,
        .created = baseTime.addSecs(60 * options.minutes),
    };
}

QStringList textsOf(const QList<MemoryRanker::Match>& matches)
{
    QStringList texts;
    for (const auto& match : matches)
        texts.append(match.item.text);
    return texts;
}

// The defaults stand for no current app, narrow mode and no similarities.
QList<MemoryRanker::Match> rank(const QList<MemoryItem>& memories, const QString& text,
    std::optional<QString> app = std::nullopt, bool semantic = false, const QHash<QUuid, double>& similarities = {})
{
    return MemoryRanker::rank(memories, text, app, semantic, similarities);
}

// Four similarities of 0 beside the given ones, so that the median is 0 and boosts apply.
QHash<QUuid, double> withQuietNeighbours(QHash<QUuid, double> similarities)
{
    // The random ids belong to no memory, so these entries only pull the median down. They also
    // bring one given value up to five in total, and four would yield no boosts at all.
    for (int index = 0; index < 4; ++index)
        similarities.insert(QUuid::createUuid(), 0.0);
    return similarities;
}

} // namespace

class TestMemoryRanker : public QObject
{
    Q_OBJECT

private slots:
    void nothingToRank()
    {
        QVERIFY(rank({}, QStringLiteral("hello")).isEmpty());
        const QList<MemoryItem> scoped {memory(QStringLiteral("Be brief"), MemoryKind::Style, {.appName = "Slack"})};
        // A style memory tied to an app is left out when no app is known, and comes in once the
        // app matches.
        QVERIFY(rank(scoped, QStringLiteral("hello")).isEmpty());
        QCOMPARE(rank(scoped, QStringLiteral("hello"), QStringLiteral("slack")).size(), 1);
    }

    void textWithoutTokensKeepsPinnedAndStyle()
    {
        const QList<MemoryItem> memories {
            memory(QStringLiteral("Be brief"), MemoryKind::Style),
            memory(QStringLiteral("I live in Oslo"), MemoryKind::About, {.isPinned = true}),
            memory(QStringLiteral("I live in Bergen"), MemoryKind::About),
            memory(QStringLiteral("Oslo"), MemoryKind::Word),
        };
        // Punctuation and an emoji yield no tokens, so wording cannot bring anything in. The
        // pinned fact and the style rule do not depend on it and stay; the plain fact and the word
        // drop out.
        const auto matches = rank(memories, QStringLiteral("?! 😀"));
        QCOMPARE(textsOf(matches), QStringList({"I live in Oslo", "Be brief"}));
        QCOMPARE(matches[0].reason, Reason::Pinned);
        QCOMPARE(matches[0].score, 10.0);
        QCOMPARE(matches[1].reason, Reason::Style);
    }

    void scoresOrderTheKinds()
    {
        // The dates do not explain the expected order: the pinned item, due first, is the oldest,
        // and the word, due fourth, is the newest.
        const QList<MemoryItem> memories {
            memory(QStringLiteral("Marigold"), MemoryKind::Word, {.minutes = 5}),
            memory(QStringLiteral("Use short sentences"), MemoryKind::Style, {.minutes = 4}),
            memory(QStringLiteral("Sign as Kim"), MemoryKind::Style, {.appName = "Mail", .minutes = 3}),
            memory(QStringLiteral("I grow marigolds"), MemoryKind::About, {.minutes = 2}),
            memory(QStringLiteral("Marigold is my shop"), MemoryKind::About, {.isPinned = true, .minutes = 1}),
        };
        const auto matches = rank(memories, QStringLiteral("New marigold delivery"), QStringLiteral("MAIL"));
        QCOMPARE(textsOf(matches),
            QStringList({"Marigold is my shop", "Sign as Kim", "Use short sentences", "Marigold", "I grow marigolds"}));
        // A style rule scores 5, and one tied to the current app 6. "Mail" matches "MAIL" here.
        QCOMPARE(matches[1].score, 6.0);
        QCOMPARE(matches[2].score, 5.0);
        QCOMPARE(matches[3].score, 4.0);
        QCOMPARE(matches[3].reason, Reason::Mentioned);
        // The memory says "marigolds" and the text "marigold", and that still counts as a mention.
        // A fact found by wording scores at most 1, below the 4 of a mentioned word.
        QCOMPARE(matches[4].reason, Reason::Mentioned);
        QVERIFY(matches[4].score <= 1.0);
    }

    void pinnedCountsAgainstItsKindsQuota()
    {
        QList<MemoryItem> memories;
        for (int index = 0; index < 4; ++index)
            memories.append(memory(QStringLiteral("Fact %1").arg(index), MemoryKind::About, {.isPinned = true}));
        // Narrow mode takes three facts and pinning does not lift that limit. Broad mode has room
        // for the four.
        QCOMPARE(rank(memories, QStringLiteral("anything")).size(), 3);
        QCOMPARE(rank(memories, QStringLiteral("anything"), std::nullopt, true).size(), 4);
    }

    void quotasByMode_data()
    {
        QTest::addColumn<MemoryKind>("kind");
        QTest::addColumn<bool>("semantic");
        QTest::addColumn<int>("taken");
        QTest::newRow("style, broad") << MemoryKind::Style << true << 8;
        QTest::newRow("style, narrow") << MemoryKind::Style << false << 6;
        QTest::newRow("word, narrow") << MemoryKind::Word << false << 12;
        QTest::newRow("learned, broad") << MemoryKind::Learned << true << 2;
        QTest::newRow("learned, narrow") << MemoryKind::Learned << false << 0;
    }

    void quotasByMode()
    {
        QFETCH(MemoryKind, kind);
        QFETCH(bool, semantic);
        QFETCH(int, taken);
        QList<MemoryItem> memories;
        QStringList words;
        for (int index = 0; index < 15; ++index) {
            // Index 0 gives "wordax" and index 14 "wordox": fifteen different words that also make
            // up the text, so the words are mentioned and the quota is what cuts the list.
            const QString word = QStringLiteral("word%1x").arg(QChar(u'a' + index));
            words.append(word);
            // Learned items are pinned here, and narrow mode still takes none of them, so its
            // quota of 0 outweighs the pin.
            memories.append(memory(word, kind, {.isPinned = kind == MemoryKind::Learned}));
        }
        QCOMPARE(rank(memories, words.join(u' '), std::nullopt, semantic).size(), taken);
    }

    void budgetSkipsWhatDoesNotFit_data()
    {
        QTest::addColumn<bool>("semantic");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<QList<int>>("taken");
        // After the first 500, another 500 would make 1000 and is skipped, but the 300 behind it
        // brings the total to 800 and fits. An item that is too long does not end the search.
        QTest::newRow("narrow") << false << QList<int>({500, 500, 300}) << QList<int>({500, 300});
        // 800 and 700 make 1500 and fit. The 900 would have made 1700, and so would the final 200,
        // so both are skipped.
        QTest::newRow("broad") << true << QList<int>({800, 900, 700, 200}) << QList<int>({800, 700});
        // 400 and 500 fill the narrow budget of 900 to the last character, so not even a single
        // one more fits.
        QTest::newRow("narrow, exactly full") << false << QList<int>({400, 500, 1}) << QList<int>({400, 500});
    }

    void budgetSkipsWhatDoesNotFit()
    {
        QFETCH(bool, semantic);
        QFETCH(QList<int>, lengths);
        QFETCH(QList<int>, taken);
        // Pinned and newest first, so the order of `lengths` is the ranked order.
        QList<MemoryItem> memories;
        for (int index = 0; index < lengths.size(); ++index) {
            memories.append(memory(QString(lengths[index], QChar(u'a' + index)), MemoryKind::Style,
                {.isPinned = true, .minutes = -index}));
        }
        QList<int> takenLengths;
        for (const auto& match : rank(memories, QStringLiteral("text"), std::nullopt, semantic))
            takenLengths.append(int(match.item.text.size()));
        QCOMPARE(takenLengths, taken);
    }

    void budgetCountsCharacters()
    {
        // 900 flags of four code units each fill the narrow budget exactly.
        const QList<MemoryItem> memories {
            memory(QString(QStringLiteral("🇩🇪")).repeated(900), MemoryKind::Style, {.isPinned = true})};
        // Counted in code units the text would be 3600 long and over the budget. It is taken, so
        // each flag counts as one character.
        QCOMPARE(rank(memories, QStringLiteral("text")).size(), 1);
    }

    // Both rules have the same score, and the older stands first in the input, so only the
    // creation date can put the newer one in front.
    void tiesGoToTheLaterMemory()
    {
        const QList<MemoryItem> memories {
            memory(QStringLiteral("Older rule"), MemoryKind::Style, {.minutes = 1}),
            memory(QStringLiteral("Newer rule"), MemoryKind::Style, {.minutes = 2}),
        };
        QCOMPARE(textsOf(rank(memories, QStringLiteral("text"))), QStringList({"Newer rule", "Older rule"}));
    }

    void appScopeIgnoresCase()
    {
        const QList<MemoryItem> memories {memory(QStringLiteral("Be brief"), MemoryKind::Style, {.appName = "mail"}),
            memory(QStringLiteral("Be formal"), MemoryKind::Style, {.appName = "Notes"})};
        QCOMPARE(textsOf(rank(memories, QStringLiteral("text"), QStringLiteral("Mail"))), QStringList({"Be brief"}));
        // Ignoring case reaches accented letters too, but an accent still makes a different
        // letter: E and É do not match.
        QVERIFY(isInAppScope(QStringLiteral("Écrire"), QStringLiteral("ÉCRIRE")));
        QVERIFY(!isInAppScope(QStringLiteral("Ecrire"), QStringLiteral("Écrire")));
    }

    void learnedTakesPartInBroadModeOnly()
    {
        const MemoryItem learned = memory(
            QStringLiteral("Thanks for the quick reply about the budget"), MemoryKind::Learned, {.appName = "Notes"});
        const QString text = QStringLiteral("quick reply about the budget");
        const auto broad = rank({learned}, text, QStringLiteral("Mail"), true);
        QCOMPARE(broad.size(), 1);
        QCOMPARE(broad[0].reason, Reason::Related);
        // thanks, quick, reply, about, budget against quick, reply, about, budget: 4 / √20
        QVERIFY(qAbs(broad[0].score - 4 / std::sqrt(20.0)) < 1e-9);
        // The current app now matches the item's own, ignoring case, which adds 0.2: about 0.894
        // becomes 1.094.
        const auto sameApp = rank({learned}, text, QStringLiteral("notes"), true);
        QVERIFY(qAbs(sameApp[0].score - broad[0].score - 0.2) < 1e-9);
        // The words and the app both match, yet narrow mode leaves learned items out.
        QVERIFY(rank({learned}, text, QStringLiteral("Notes"), false, {{learned.id, 0.9}}).isEmpty());
    }

    void semanticBoosts()
    {
        QHash<QUuid, double> four;
        // Four similarities are too few for a meaningful median, so no boost is given, not even
        // for the 0.9.
        for (const double value : {0.1, 0.2, 0.3, 0.9})
            four.insert(QUuid::createUuid(), value);
        QVERIFY(MemoryRanker::semanticBoosts(four).isEmpty());

        QHash<QUuid, double> five = four;
        const QUuid middle = QUuid::createUuid();
        five.insert(middle, 0.5);
        const auto boosts = MemoryRanker::semanticBoosts(five);
        // The median is 0.3. The results fit 2.5 × (similarity − median − 0.1), capped at 0.5: 0.5
        // gives 0.25, and 0.9 would give 1.25 and is held at 0.5. The three values up to the
        // median get no entry.
        QCOMPARE(boosts.size(), 2);
        QVERIFY(qAbs(boosts.value(middle) - 0.25) < 1e-9);
        QCOMPARE(boosts.value(five.key(0.9)), 0.5);

        QHash<QUuid, double> even = five;
        even.insert(QUuid::createUuid(), 0.35); // sorted 0.1 0.2 0.3 0.35 0.5 0.9: the upper middle is 0.35
        // With the median at 0.35, the same 0.5 lies only 0.15 above it, and its boost halves to
        // 2.5 × 0.05 = 0.125.
        QVERIFY(qAbs(MemoryRanker::semanticBoosts(even).value(middle) - 0.125) < 1e-9);
    }

    void aboutMemoryLiftedBySimilarity()
    {
        const MemoryItem quiet = memory(QStringLiteral("I keep bees"), MemoryKind::About);
        const MemoryItem worded = memory(QStringLiteral("tea coffee juice"), MemoryKind::About);
        // The text shares no word with the bees memory, so only this similarity can bring it in.
        // It is 0.22 above a median of 0, which by the formula in semanticBoosts() gives a boost
        // of 0.05.
        const auto similarities = withQuietNeighbours({{quiet.id, 0.22}});
        const QString text = QStringLiteral("Order more tea");

        const auto broad = rank({quiet, worded}, text, std::nullopt, true, similarities);
        QCOMPARE(textsOf(broad), QStringList({"tea coffee juice", "I keep bees"}));
        QCOMPARE(broad[0].reason, Reason::Mentioned);
        // One of the memory's three words occurs in the text, hence 1/3.
        QVERIFY(qAbs(broad[0].score - 1.0 / 3) < 1e-9);
        QCOMPARE(broad[1].reason, Reason::Related);
        // The score is the boost of 0.05 and 0.25 more, which keeps the related memory just behind
        // the mentioned one.
        QVERIFY(qAbs(broad[1].score - 0.3) < 1e-9);

        // Narrow mode ignores similarities, so the memory without a shared word disappears.
        QCOMPARE(
            textsOf(rank({quiet, worded}, text, std::nullopt, false, similarities)), QStringList({"tea coffee juice"}));
    }

    void learnedScopedElsewhereStillCandidate()
    {
        const MemoryItem learned = memory(
            QStringLiteral("See you at the harbour tomorrow morning"), MemoryKind::Learned, {.appName = "Slack"});
        // 0.5 above a median of 0 reaches the cap of 0.5. With no shared words and another app,
        // that boost is the whole score. A style rule tied to another app would not be a candidate
        // at all.
        const auto similarities = withQuietNeighbours({{learned.id, 0.5}});
        const auto matches
            = rank({learned}, QStringLiteral("nothing shared"), QStringLiteral("Mail"), true, similarities);
        QCOMPARE(matches.size(), 1);
        QCOMPARE(matches[0].score, 0.5);
    }

    void contextSortsTextsByKind()
    {
        const QList<MemoryItem> chosen {memory(QStringLiteral("Be brief"), MemoryKind::Style),
            memory(QStringLiteral("Lives in Oslo"), MemoryKind::About), memory(QStringLiteral("Kim"), MemoryKind::Word),
            memory(QStringLiteral("Has a dog"), MemoryKind::About),
            memory(QStringLiteral("See you soon, Kim"), MemoryKind::Learned)};
        const MemoryContext context = memoryContext(chosen, true);
        // Within a kind the order of the chosen list is kept, so the ranking carries over: Oslo
        // stands before the dog, although a word lies between them in the input.
        QCOMPARE(context.facts, QStringList({"Lives in Oslo", "Has a dog"}));
        QCOMPARE(context.preferences, QStringList({"Be brief"}));
        QCOMPARE(context.words, QStringList({"Kim"}));
        QCOMPARE(context.examples, QStringList({"See you soon, Kim"}));
        QVERIFY(context.broad);
        QVERIFY(!memoryContext({}, false).broad);
    }

    void searchMatchesSortByCountThenDate()
    {
        const MemoryItem older = memory(QStringLiteral("a"), MemoryKind::Word, {.minutes = 1});
        const MemoryItem newer = memory(QStringLiteral("b"), MemoryKind::Word, {.minutes = 2});
        const MemoryItem most = memory(QStringLiteral("c"), MemoryKind::Word, {.minutes = 0});
        // The best match is also the oldest, so the count must outrank the date. The other two tie
        // at 1 and the later one goes first. The list is sorted in place.
        QList<std::pair<MemoryItem, qsizetype>> matches {{older, 1}, {most, 3}, {newer, 1}};
        sortSearchMatches(matches);
        QCOMPARE(matches[0].first, most);
        QCOMPARE(matches[1].first, newer);
        QCOMPARE(matches[2].first, older);
    }
};

QTEST_GUILESS_MAIN(TestMemoryRanker)
#include "test_memory_ranker.moc"
