/*
 * Checks memory search through tables: which memories a query finds and in what order, when two
 * single tokens match, and when a text has enough words to be a draft. Each slot ending in _data
 * fills the rows, and Qt Test runs the slot of the same name without that ending once per row. The
 * ranking table searches one fixed list of six memories and compares the texts found, so a wrong
 * order fails just as a missing text does. The token table calls searchTokensMatch directly, with
 * pairs on both sides of its limits.
 */
#include "memory/MemorySearch.h"

#include <QTest>

using namespace scrivlet;

namespace {

// The id is random on each run, so the expectations name texts and not ids. A higher day number
// makes a newer memory.
MemoryItem memory(const QString& text, int day)
{
    return {.id = QUuid::createUuid(),
        .text = text,
        .kind = MemoryKind::Word,
        .created = QDateTime(QDate(2026, 1, day), QTime(9, 0), Qt::UTC)};
}

// Newest first, as the store keeps them.
const QList<MemoryItem> memories {
    memory(QStringLiteral("Kubernetes"), 9),
    memory(QStringLiteral("We ship on GPT5 next month"), 8),
    memory(QStringLiteral("I studied design in Zürich"), 7),
    memory(QStringLiteral("The team uses Kubernetes and Terraform"), 6),
    memory(QStringLiteral("Café Ilvane is my favourite place"), 5),
    memory(QStringLiteral("Ship the design review on Mondays"), 4),
};

QStringList textsOf(const QList<MemoryItem>& items)
{
    QStringList texts;
    for (const MemoryItem& item : items)
        texts.append(item.text);
    return texts;
}

} // namespace

class TestMemorySearch : public QObject
{
    Q_OBJECT

private slots:
    void findsMemoriesBestFirst_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("blank keeps every memory in order") << "  \t " << textsOf(memories);
        QTest::newRow("empty keeps every memory") << "" << textsOf(memories);
        QTest::newRow("prefix of a token")
            << "kube" << QStringList {"Kubernetes", "The team uses Kubernetes and Terraform"};
        QTest::newRow("one letter missing")
            << "kubernets" << QStringList {"Kubernetes", "The team uses Kubernetes and Terraform"};
        QTest::newRow("digits never by distance") << "gpt4" << QStringList {};
        QTest::newRow("digits match by prefix") << "gpt" << QStringList {"We ship on GPT5 next month"};
        // Two neighbours changing places must count as one slip: these are words of six letters,
        // where the token table below refuses a second slip.
        QTest::newRow("neighbours swapped")
            << "desgin" << QStringList {"I studied design in Zürich", "Ship the design review on Mondays"};
        QTest::newRow("accents and case folded") << "ZURICH" << QStringList {"I studied design in Zürich"};
        QTest::newRow("accented query finds plain text")
            << "cafe ilvane" << QStringList {"Café Ilvane is my favourite place"};
        // "e" is no token (one letter), so only the texts that hold the letter match.
        QTest::newRow("one letter is a substring search") << "z" << QStringList {"I studied design in Zürich"};
        // The whole query inside a text scores 1000, above the two tokens the older text matches.
        QTest::newRow("whole query first")
            << "design review" << QStringList {"Ship the design review on Mondays", "I studied design in Zürich"};
        // Both match one token each: the newer memory comes first.
        QTest::newRow("equal scores newer first")
            << "ship terraform"
            << QStringList {"We ship on GPT5 next month", "The team uses Kubernetes and Terraform",
                   "Ship the design review on Mondays"};
        // The team text holds both tokens, so it leads. "Kubernetes" (day 9) and the Mondays text
        // (day 4, through "the") match one token each and follow newest first.
        QTest::newRow("stop words count") << "the kubernetes"
                                          << QStringList {"The team uses Kubernetes and Terraform", "Kubernetes",
                                                 "Ship the design review on Mondays"};
        QTest::newRow("nothing") << "spreadsheet" << QStringList {};
    }

    void findsMemoriesBestFirst()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(textsOf(filteredMemories(memories, query)), expected);
    }

    void tokenRule_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<bool>("matches");
        QTest::newRow("equal") << "go"
                               << "go" << true;
        QTest::newRow("memory token longer") << "kube"
                                             << "kubernetes" << true;
        QTest::newRow("short tokens need a prefix") << "cat"
                                                    << "cut" << false;
        QTest::newRow("query runs on by 3") << "designers"
                                            << "design" << true;
        // The order of the arguments matters. A memory token may run on far past the query, as
        // "kubernetes" does by six letters after "kube", but here the query passes the memory
        // token by four (10 against 6) and fails, where three still matched.
        QTest::newRow("query runs on by 4") << "designerly"
                                            << "design" << false;
        QTest::newRow("one slip in six letters") << "desgin"
                                                 << "design" << true;
        QTest::newRow("two slips in six letters") << "dseing"
                                                  << "design" << false;
        // One swap ("re" for "er") and one lost "e" make two slips, accepted here because the
        // words have nine and ten letters.
        QTest::newRow("two slips past six letters") << "kubrenets"
                                                    << "kubernetes" << true;
        QTest::newRow("lengths four apart") << "kubern"
                                            << "kubxrnetes" << false;
        QTest::newRow("a number in the memory token") << "gpt4"
                                                      << "gpt5" << false;
        // One swap would pass in a word of this length, but digits in the tokens rule out a match
        // by slips.
        QTest::newRow("a number slip") << "model3"
                                       << "modle3" << false;
    }

    void tokenRule()
    {
        QFETCH(QString, query);
        QFETCH(QString, memory);
        QFETCH(bool, matches);
        QCOMPARE(searchTokensMatch(query, memory), matches);
    }

    void draftsHaveFourWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("draft");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("three words") << "ship the design" << false;
        // Runs of spaces, and spaces at either end, must not count as empty words, or this text
        // would reach four.
        QTest::newRow("three words spaced out") << "  ship   the\tdesign  " << false;
        QTest::newRow("four words") << "ship the design review" << true;
        QTest::newRow("line breaks split") << "ship\nthe\ndesign\nreview" << true;
        QTest::newRow("non-breaking space splits") << QStringLiteral("a\u00A0b c d") << true;
        QTest::newRow("punctuation is no space") << "ship,the,design,review" << false;
    }

    void draftsHaveFourWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, draft);
        QCOMPARE(isMemoryDraft(text), draft);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it. The macro's
// main() starts no GUI application.
QTEST_GUILESS_MAIN(TestMemorySearch)
#include "test_memory_search.moc"
