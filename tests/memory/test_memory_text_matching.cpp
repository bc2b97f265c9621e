/*
 * Checks how MemoryRanker splits text into tokens, compares words and scores a memory against a
 * text. Most tests are tables: a function ending in _data fills the rows, and Qt Test runs the
 * function of the same base name once per row. Mention and score checks take the searched text as
 * a token set from searchTokens, so they also depend on the splitting rules checked in the token
 * tables. No state passes from one test to the next.
 */
#include "memory/MemoryItem.h"
#include "memory/MemoryRanker.h"
#include "memory/MemoryTextMatching.h"

#include <QTest>

using namespace scrivlet;

namespace {

// Drops stop words and duplicates, which is why a stop word in the searched text can never be
// found through this set.
QSet<QString> searchTokens(const QString& text)
{
    // The list needs a name because both iterators below must come from the same container.
    const QStringList list = MemoryRanker::tokens(text, false);
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

class TestMemoryTextMatching : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keepStopWords");
        QTest::addColumn<QStringList>("expected");
        // A joiner inside a word stays, one at its end goes: "U.S." becomes "u.s" and "9am."
        // becomes "9am". With stop words off, "the" and "at" drop out as well.
        QTest::newRow("joiners and stop words") << "Don't e-mail the U.S. office at 9am." << false
                                                << QStringList {"don't", "e-mail", "u.s", "office", "9am"};
        QTest::newRow("stop words kept") << "Don't e-mail the U.S. office at 9am." << true
                                         << QStringList {"don't", "e-mail", "the", "u.s", "office", "at", "9am"};
        QTest::newRow("empty") << "" << true << QStringList {};
        QTest::newRow("punctuation and emoji") << "?! — 😀 …" << true << QStringList {};
        // Single letters are dropped even when stop words are kept, while a single digit such as
        // "7" is a token.
        QTest::newRow("single letters never") << "a I 7 b2" << true << QStringList {"7", "b2"};
        QTest::newRow("single letters without stop words") << "a I 7 b2" << false << QStringList {"7", "b2"};
        QTest::newRow("outer joiners") << "'quoted' ...hello U.S.A. 3.14" << true
                                       << QStringList {"quoted", "hello", "u.s.a", "3.14"};
        // Width is folded before the length is judged: the full-width "Ａ" becomes one letter and
        // is dropped, "Ｂｅ" becomes "be".
        QTest::newRow("diacritics and width") << "naïve Ａ Ｂｅ" << true << QStringList {"naive", "be"};
        // Apostrophes are not unified. The straight "it's" is a stop word but the curly form is
        // not, so one token of the five remains; "i’m", "i'm" and "im" are all stop words.
        QTest::newRow("curly it’s is no stop word") << "it’s it's i’m i'm im" << false << QStringList {"it’s"};
        QTest::newRow("duplicates kept") << "tea Tea TEA" << false << QStringList {"tea", "tea", "tea"};
        // A symbol that is no joiner splits the word. "a+b" then leaves two single letters, and
        // both are dropped.
        QTest::newRow("symbols separate") << "cost$5 a+b" << true << QStringList {"cost", "5"};
        QTest::newRow("combining accent folded") << "Cafe\u0301 Straße" << true << QStringList {"cafe", "strasse"};
        // Each ß folds to two letters: the plain text after them must still be folded whole.
        QTest::newRow("text longer once folded") << QString(40, u'ß') + u' ' + QString(40, u'B') << true
                                                 << QStringList {QString(80, u's'), QString(40, u'b')};
    }

    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(bool, keepStopWords);
        QFETCH(QStringList, expected);
        QCOMPARE(MemoryRanker::tokens(text, keepStopWords), expected);
    }

    void stopWordsAreTheList()
    {
        const QSet<QString>& words = MemoryRanker::stopWords();
        // The exact size makes adding or removing a word a deliberate change, since tokens and the
        // scores built on them shift with the list.
        QCOMPARE(words.size(), 73);
        QVERIFY(words.contains(QStringLiteral("i’m")));
        QVERIFY(!words.contains(QStringLiteral("it’s")));
    }

    void editDistance_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        // Swapping two neighbouring letters costs 1, where two substitutions would cost 2.
        QTest::newRow("one swap") << "form"
                                  << "from" << 2 << 1;
        // With free editing after a swap, "ca" to "ac" to "abc" would cost 2. A swapped pair may
        // not be edited again, so the answer is 3.
        QTest::newRow("swapped pair not edited again") << "ca"
                                                       << "abc" << 5 << 3;
        // Against an empty string the result is the other one's length, even above the limit: 3
        // here with limit 0.
        QTest::newRow("empty second") << "abc"
                                      << "" << 0 << 3;
        QTest::newRow("empty first") << ""
                                     << "abcd" << 1 << 4;
        QTest::newRow("within limit") << "sunday"
                                      << "saturday" << 5 << 3;
        // The true distance is 3, as the row above shows. With limit 1 the result is limit + 1 =
        // 2, so a caller may only read it as "more than the limit".
        QTest::newRow("given up early") << "sunday"
                                        << "saturday" << 1 << 2;
        QTest::newRow("canonical equality") << "cafe\u0301"
                                            << "caf\u00e9" << 0 << 0;
        // Counted in characters, é and a swap places for a cost of 1. Counted in code units, the
        // "a" would have to move past two units for a cost of 2.
        QTest::newRow("characters, not code units") << "e\u0301a"
                                                    << "ae\u0301" << 2 << 1;
    }

    void editDistance()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, limit);
        QFETCH(int, expected);
        QCOMPARE(MemoryRanker::editDistance(first, second, limit), expected);
    }

    void isMentioned_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // "light" and "house" are separate tokens, so this match needs the text with its gaps
        // removed, where "lighthouse" appears whole.
        QTest::newRow("compound written apart") << "Lighthouse"
                                                << "the light house app" << true;
        QTest::newRow("compound with a hyphen") << "Lighthouse"
                                                << "Open light-house now" << true;
        QTest::newRow("run together at the end") << "Marigold"
                                                 << "visit bluemarigold" << true;
        QTest::newRow("run together, folded") << "Straße"
                                              << "Hauptstrasse 5" << true;
        QTest::newRow("compact text shorter than the word") << "Lighthouse"
                                                            << "light" << false;
        // Joined up, the text would read "acme", but a word this short must not match across gaps.
        // The single letters give no tokens either.
        QTest::newRow("short compound not run together") << "Acme"
                                                         << "a c m e" << false;
        QTest::newRow("two letters missing, limit 2") << "Marigold"
                                                      << "Ask marigld about it" << true;
        // One swap is within the tolerance for six letters; the next row shows that two
        // substitutions are not.
        QTest::newRow("six letters, one swap") << "Bridge"
                                               << "cross the brigde" << true;
        QTest::newRow("six letters, two errors") << "Bridge"
                                                 << "cross the brxdgx" << false;
        // "adda" is one insertion away from "ada", yet three letters get no tolerance and must
        // match exactly.
        QTest::newRow("three letters doubled") << "Ada"
                                               << "ask Adda" << false;
        QTest::newRow("exact short name") << "Ada"
                                          << "ask Ada" << true;
        // searchTokens has already removed "will" from the text, and the word is too short to be
        // found by joining the text up.
        QTest::newRow("stop word never through tokens") << "will"
                                                        << "I will go" << false;
        QTest::newRow("long stop word through compact text") << "always"
                                                             << "I always write" << true;
        // "gpt5" is one substitution away, but in a word with digits that would be another name,
        // so no misspelling is allowed.
        QTest::newRow("number only exactly") << "gpt4"
                                             << "try gpt5 now" << false;
        QTest::newRow("number exact") << "gpt4"
                                      << "try GPT4 now" << true;
        QTest::newRow("number in compact text") << "gpt4o2"
                                                << "try gpt-4o2 now" << true;
        QTest::newRow("several words any order") << "Acme Corp"
                                                 << "corp of acme" << true;
        QTest::newRow("several words, one missing") << "Acme Corp"
                                                    << "acme ltd" << false;
        // "of" is missing from the search tokens, so the phrase has to be found as a run in the
        // text. In the next row the order differs and that run does not exist.
        QTest::newRow("stop word in a phrase") << "head of design"
                                               << "our Head of Design said" << true;
        QTest::newRow("stop word in a phrase, other order") << "head of design"
                                                            << "design head" << false;
        QTest::newRow("accents ignored") << "Zoë"
                                         << "ask zoe" << true;
        // The word yields no tokens at all. That must count as not mentioned, not as "every token
        // found".
        QTest::newRow("nothing to find") << "?!"
                                         << "anything" << false;
    }

    void isMentioned()
    {
        QFETCH(QString, word);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        // The token set has to come from the same text, because both are searched.
        QCOMPARE(MemoryRanker::isMentioned(word, text, searchTokens(text)), expected);
    }

    void nameTokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // "We" and "Then" are capitalised only because they open a sentence, so they are left out.
        // "Harbour", "Café" and "BlueFin" stand inside one.
        QTest::newRow("sentence starts and inner capitals")
            << "We met at Harbour Café. Then lunch with the BlueFin team" << QStringList {"harbour", "cafe", "bluefin"};
        // A capital after the first letter marks a name even where the sentence starts.
        QTest::newRow("first word with inner capital") << "iPhone user" << QStringList {"iphone"};
        // A colon starts a new sentence for this purpose, so neither "Note" nor "Paris" counts.
        QTest::newRow("after a colon") << "Note: Paris trip" << QStringList {};
        QTest::newRow("quoted name") << "ask “Nora” first" << QStringList {"nora"};
        QTest::newRow("stop words kept") << "talk to The Who" << QStringList {"the", "who"};
        QTest::newRow("nothing") << "" << QStringList {};
    }

    void nameTokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(MemoryRanker::nameTokens(text), QSet<QString>(expected.begin(), expected.end()));
    }

    void aboutScoreWeighsNames()
    {
        const QString memory = QStringLiteral("My dog is called Biscuit");
        const MemoryItem item {.text = memory};
        const QHash<QString, double> weights = MemoryRanker::idf({item});
        // A word found in the single memory given weighs ln 2 + 0.5, about 1.193.
        QVERIFY(qFuzzyCompare(weights.value(QStringLiteral("dog")), std::log(2.0) + 0.5));
        const double score
            = MemoryRanker::aboutScore(memory, searchTokens(QStringLiteral("Biscuit needs a walk")), weights);
        // "my" and "is" are stop words. "dog" and "called" weigh 1.193 each and the name "Biscuit"
        // 2.5 times that, 2.983, for a total of 5.369. Only "Biscuit" is in the text, giving about
        // 0.556.
        QVERIFY(qAbs(score - 2.983 / 5.369) < 0.001);
    }

    void aboutScoreMatches_data()
    {
        QTest::addColumn<QString>("memory");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // "design" begins "designer" and is two letters shorter, so it matches. "apps" does not,
        // which leaves one of two equal weights.
        QTest::newRow("prefix within 3") << "I design apps"
                                         << "a designer" << 0.5;
        QTest::newRow("prefix beyond 3") << "photo"
                                         << "photography" << 0.0;
        QTest::newRow("misspelt ordinary word") << "I garden daily"
                                                << "my gardn" << 0.0;
        // Unlike the ordinary word in the row above, a name may be misspelt. "Kristina" weighs 2.5
        // and the unmatched "work" 1, hence 2.5 / 3.5.
        QTest::newRow("misspelt name") << "I work with Kristina"
                                       << "ask Kristna" << 2.5 / 3.5;
        // No token is left to weigh, so the score has to be 0 and not a division by zero.
        QTest::newRow("only stop words") << "I am"
                                         << "I am" << 0.0;
    }

    void aboutScoreMatches()
    {
        QFETCH(QString, memory);
        QFETCH(QString, text);
        QFETCH(double, expected);
        // With no weights given, an ordinary word counts as 1 and a name as 2.5.
        QVERIFY(qAbs(MemoryRanker::aboutScore(memory, searchTokens(text), {}) - expected) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestMemoryTextMatching)
#include "test_memory_text_matching.moc"
