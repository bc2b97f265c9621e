/*
 * Checks the word diff between an old and a new text on two levels. TextDiff is held against
 * segments and change counts worked out by hand, and against properties that must hold for random
 * texts, such as giving both texts back. Beneath it, shortestEditScript is compared with a plain
 * search over lists of integer tokens. The scripts must be identical, not merely equally short, so
 * the rule for ties has to be the same in both searches. The background computation is run through
 * a small coroutine and must give the same diff as the constructor.
 */
#include "model/TextDiff.h"
#include "model/TextDiffEditScript.h"

#include <QRandomGenerator>
#include <QTest>

using namespace scrivlet;

using Kind = TextDiff::Kind;
using Segments = QList<TextDiff::Segment>;

namespace {

// Myers' greedy search exactly as published, keeping every V array for the backtrack: the oracle
// the linear-space search must agree with.
EditScript plainEditScript(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b)
{
    const int n = int(a.size());
    const int m = int(b.size());
    // trace[d] is V after level d − 1, indexed by k + d + 1 for k in −d−1 … d+1.
    std::vector<std::vector<int>> trace;
    // At level 0, k = 1 falls on index 2, so the first step reads x = 0 and starts at the top left
    // corner.
    std::vector<int> v {0, 0, 0}; // V[1] = 0 before level 0
    int endLevel = 0;
    for (int d = 0;; ++d) {
        // V is stored before the level runs, so trace[d] holds what level d reads. The levels add
        // up to about d² numbers, roughly a million for 1000 edits, which suits only test inputs.
        trace.push_back(v);
        // Sized for the next level, whose k runs from −d−2 to d+2. There the index is k + (d + 1)
        // + 1, which is why results are written below at k + d + 2.
        std::vector<int> next(std::size_t(2 * d + 5), 0);
        auto at = [&](int k) { return v[std::size_t(k + d + 1)]; };
        bool reached = false;
        for (int k = -d; k <= d && !reached; k += 2) {
            // Takes the neighbouring diagonal that got further: from k + 1 by an insertion, x
            // unchanged, or from k − 1 by a deletion, x one further. On a tie the strict
            // comparison picks the deletion.
            int x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            int y = x - k;
            // Equal tokens cost nothing, so the path follows them as far as they go.
            while (x < n && y < m && a[std::size_t(x)] == b[std::size_t(y)]) {
                ++x;
                ++y;
            }
            next[std::size_t(k + d + 2)] = x;
            reached = x >= n && y >= m;
        }
        if (reached) {
            endLevel = d;
            break;
        }
        v = std::move(next);
    }
    EditScript script {std::vector<bool>(a.size(), false), std::vector<bool>(b.size(), false)};
    // The end point (n, m) lies on diagonal n − m, so the way back starts there.
    int k = n - m;
    // Goes back one edit per level. Level 0 has only equal tokens, which need no flag. For a = {1}
    // and b = {2} the end level is 2: level 2 finds the insertion of b[0], level 1 the deletion of
    // a[0].
    for (int d = endLevel; d > 0; --d) {
        const std::vector<int>& previous = trace[std::size_t(d)];
        auto at = [&](int diagonal) { return previous[std::size_t(diagonal + d + 1)]; };
        // Must be the same condition as in the forward search, ties included, or the way back
        // would leave the path that was found.
        const bool insertion = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int fromK = insertion ? k + 1 : k - 1;
        const int fromX = at(fromK);
        // fromX and fromX − fromK are the positions in a and b before the edit, and so the index
        // of the token removed or inserted.
        if (insertion)
            script.inserted[std::size_t(fromX - fromK)] = true;
        else
            script.removed[std::size_t(fromX)] = true;
        k = fromK;
    }
    return script;
}

// The strings are taken by value so that they live in the coroutine while it waits. result is a
// reference and has to outlive the computation.
QCoro::Task<> computeInto(std::optional<TextDiff>& result, QString oldText, QString newText)
{
    result = co_await TextDiff::computeInBackground(oldText, newText);
}

// Puts one side of the diff together again: Equal with Inserted gives the new text, Equal with
// Deleted the old one.
QString joined(const TextDiff& diff, Kind left, Kind right)
{
    QString text;
    for (const TextDiff::Segment& segment : diff.segments()) {
        if (segment.kind == left || segment.kind == right)
            text += segment.text;
    }
    return text;
}

} // namespace

class TestTextDiff : public QObject
{
    Q_OBJECT

private slots:
    // The first change counts one word and the second three, "meting tmrw, can", which makes 4.
    // Blanks between changed words are drawn into the change, while " going to the " holds
    // unchanged words and stays a segment of its own.
    void workedExample()
    {
        const TextDiff diff(QStringLiteral("their going to the meting tmrw, can you send the notes?"),
            QStringLiteral("They’re going to the meeting tomorrow. Can you send the notes?"));
        const Segments expected {
            {Kind::Deleted, "their"},
            {Kind::Inserted, "They’re"},
            {Kind::Equal, " going to the "},
            {Kind::Deleted, "meting tmrw, can"},
            {Kind::Inserted, "meeting tomorrow. Can"},
            {Kind::Equal, " you send the notes?"},
        };
        QCOMPARE(diff.segments(), expected);
        QCOMPARE(diff.changeCount(), 4);
        QVERIFY(diff.hasChanges());
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("word and comma") << "Hi, you" << QStringList {"Hi", ",", " ", "you"};
        QTest::newRow("apostrophes inside words") << "it's they’re" << QStringList {"it's", " ", "they’re"};
        // Blanks and the line break after them form one token, so a change anywhere in the run
        // replaces the whole run.
        QTest::newRow("white space run with line break") << "a   \nb" << QStringList {"a", "   \n", "b"};
        QTest::newRow("each punctuation mark alone") << "?!" << QStringList {"?", "!"};
        QTest::newRow("numbers are word characters") << "v2 ½" << QStringList {"v2", " ", "½"};
        QTest::newRow("combining mark stays with its letter") << "cafe\u0301!" << QStringList {"cafe\u0301", "!"};
        // The skin tone stays with its emoji, but two emoji in a row remain two tokens, unlike the
        // CJK letters in the next row.
        QTest::newRow("emoji are other characters") << "ok👍🏽👍" << QStringList {"ok", "👍🏽", "👍"};
        QTest::newRow("CJK letters form a run") << "漢字。" << QStringList {"漢字", "。"};
    }

    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, tokens);
        QCOMPARE(TextDiff::tokens(text), tokens);
        // The tokens must cover the text without gaps, since the segments are put together from
        // them.
        QCOMPARE(TextDiff::tokens(text).join(QString()), text);
    }

    void segmentsAndCounts_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<Segments>("segments");
        QTest::addColumn<int>("changeCount");
        QTest::newRow("identical") << "Same text."
                                   << "Same text." << Segments {{Kind::Equal, "Same text."}} << 0;
        QTest::newRow("both empty") << ""
                                    << "" << Segments() << 0;
        QTest::newRow("empty old") << ""
                                   << "Two words." << Segments {{Kind::Inserted, "Two words."}} << 2;
        // A change without any word still counts as one, as long as it is more than white space.
        QTest::newRow("empty old, no words") << ""
                                             << "!" << Segments {{Kind::Inserted, "!"}} << 1;
        // White space alone gives segments but no count, so changeCount can be 0 although the
        // texts differ.
        QTest::newRow("white space only")
            << "a  b"
            << "a b" << Segments {{Kind::Equal, "a"}, {Kind::Deleted, "  "}, {Kind::Inserted, " "}, {Kind::Equal, "b"}}
            << 0;
        QTest::newRow("comma removed, full stop to exclamation mark")
            << "Yes, we can."
            << "Yes we can!"
            << Segments {{Kind::Equal, "Yes"}, {Kind::Deleted, ","}, {Kind::Equal, " we can"}, {Kind::Deleted, "."},
                   {Kind::Inserted, "!"}}
            << 2;
        QTest::newRow("straight to typographic apostrophe")
            << "don't go"
            << "don’t go" << Segments {{Kind::Deleted, "don't"}, {Kind::Inserted, "don’t"}, {Kind::Equal, " go"}} << 1;
        // The single blanks between the colours are the same on both sides, yet they are absorbed.
        // The result is one replacement of three words, not three replacements with blanks between
        // them.
        QTest::newRow("three words changed with single spaces between")
            << "I like red green blue cars"
            << "I like cyan magenta yellow cars"
            << Segments {{Kind::Equal, "I like "}, {Kind::Deleted, "red green blue"},
                   {Kind::Inserted, "cyan magenta yellow"}, {Kind::Equal, " cars"}}
            << 3;
        // A change counts the words of its larger side: none deleted and two inserted make 2.
        QTest::newRow("larger side counts")
            << "see you soon"
            << "see you very very soon"
            << Segments {{Kind::Equal, "see you "}, {Kind::Inserted, "very very "}, {Kind::Equal, "soon"}} << 2;
        QTest::newRow("non-ASCII words") << "Grüße aus Köln, bis morgen"
                                         << "Grüße aus München, bis übermorgen"
                                         << Segments {{Kind::Equal, "Grüße aus "}, {Kind::Deleted, "Köln"},
                                                {Kind::Inserted, "München"}, {Kind::Equal, ", bis "},
                                                {Kind::Deleted, "morgen"}, {Kind::Inserted, "übermorgen"}}
                                         << 2;
        QTest::newRow("whole text replaced, spaces absorbed")
            << "alpha beta"
            << "gamma delta" << Segments {{Kind::Deleted, "alpha beta"}, {Kind::Inserted, "gamma delta"}} << 2;
    }

    void segmentsAndCounts()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(Segments, segments);
        QFETCH(int, changeCount);
        const TextDiff diff(oldText, newText);
        QCOMPARE(diff.segments(), segments);
        QCOMPARE(diff.changeCount(), changeCount);
        // The count alone does not decide: the row with only white space changed has a count of 0
        // and must still report changes.
        QCOMPARE(diff.hasChanges(), changeCount > 0 || segments.size() > 1 || oldText != newText);
    }

    // The two forms of é compare as equal although the strings differ in length. The segment
    // carries the new text's form, so taking over the new side reproduces the new text exactly.
    void canonicallyEquivalentWordsAreEqualAndCarryTheNewForm()
    {
        const QString composed = QStringLiteral("un caf\u00e9 noir");
        const QString decomposed = QStringLiteral("un cafe\u0301 noir");
        const TextDiff diff(composed, decomposed);
        QCOMPARE(diff.segments(), (Segments {{Kind::Equal, decomposed}}));
        QCOMPARE(diff.changeCount(), 0);
        QVERIFY(!diff.hasChanges());
    }

    void theTwoSidesGiveTheTextsBack()
    {
        QRandomGenerator random(7);
        const QStringList pieces {"a", "b", "ab", " ", "  ", "\n", ",", ".", "’", "é", "e\u0301", "漢", "👍"};
        for (int round = 0; round < 300; ++round) {
            QString oldText, newText;
            // The count is drawn once, from 0 to 11, so empty texts turn up on either side.
            for (int count = int(random.bounded(12)); count > 0; --count)
                oldText += pieces[random.bounded(int(pieces.size()))];
            for (int count = int(random.bounded(12)); count > 0; --count)
                newText += pieces[random.bounded(int(pieces.size()))];
            const TextDiff diff(oldText, newText);
            QCOMPARE(joined(diff, Kind::Equal, Kind::Inserted), newText);
            // The old text comes back only up to normalization, because equal segments hold the
            // new text's form of é.
            QCOMPARE(joined(diff, Kind::Equal, Kind::Deleted).normalized(QString::NormalizationForm_C),
                oldText.normalized(QString::NormalizationForm_C));
            for (qsizetype index = 0; index < diff.segments().size(); ++index) {
                QVERIFY(!diff.segments()[index].text.isEmpty());
                // Two equal segments in a row should have been one.
                if (index > 0 && diff.segments()[index].kind == Kind::Equal)
                    QVERIFY(diff.segments()[index - 1].kind != Kind::Equal);
            }
        }
    }

    // Small alphabets give many ties; tokens found on one side only exercise the shortcut that
    // leaves them out of the search; tiny budgets force the checkpoints and the cone recursion.
    void linearSpaceSearchAgreesWithThePlainOne()
    {
        QRandomGenerator random(20240611);
        for (int round = 0; round < 4000; ++round) {
            // One to five shared tokens. With only one, the tokens common to both lists are all
            // alike and ties are everywhere.
            const int shared = 1 + int(random.bounded(5));
            const double ownShare = random.generateDouble() * 0.6;
            // The bases 100 and 200 keep the own tokens of the two lists apart from each other and
            // from the shared ones, which lie between 0 and 4. Such a token therefore cannot have
            // a match on the other side.
            auto tokens = [&](int ownBase) {
                // Lengths run from 0 to 39, so empty lists are covered as well.
                std::vector<std::int32_t> list(random.bounded(40));
                for (std::int32_t& token : list) {
                    token = random.generateDouble() < ownShare ? ownBase + int(random.bounded(4))
                                                               : int(random.bounded(shared));
                }
                return list;
            };
            const std::vector<std::int32_t> a = tokens(100);
            const std::vector<std::int32_t> b = tokens(200);
            const EditScript expected = plainEditScript(a, b);
            // Every third round has no budget at all, the others 1 to 24. The budget may change
            // how the search goes about it, but not the script it returns.
            const std::size_t budget = round % 3 == 0 ? 0 : 1 + random.bounded(24);
            const EditScript actual = shortestEditScript(a, b, budget);
            // The seed is fixed, so the round number and the budget are enough to find the failing
            // case again.
            if (actual != expected)
                QFAIL(qPrintable(QStringLiteral("round %1 differs (budget %2)").arg(round).arg(budget)));
        }
    }

    // Lists far longer than in the random rounds, made of only six values so that many paths of
    // equal length compete.
    void longInputsAgreeWithThePlainSearch()
    {
        QRandomGenerator random(99);
        std::vector<std::int32_t> a(2000), b(2000);
        for (std::int32_t& token : a)
            token = int(random.bounded(6));
        for (std::int32_t& token : b)
            token = int(random.bounded(6));
        QCOMPARE(shortestEditScript(a, b, 5000), plainEditScript(a, b));
    }

    void backgroundComputationReturnsTheSameDiff()
    {
        const QString oldText = QStringLiteral("their going to the meting tmrw");
        const QString newText = QStringLiteral("They’re going to the meeting tomorrow");
        std::optional<TextDiff> result;
        computeInto(result, oldText, newText);
        // Runs the event loop until the coroutine has stored its result. A plain QVERIFY would
        // look once, possibly before the background work is done.
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, TextDiff(oldText, newText));
    }
};

// The QCoreApplication created here provides the event loop that the background test waits on.
QTEST_GUILESS_MAIN(TestTextDiff)
#include "test_text_diff.moc"
