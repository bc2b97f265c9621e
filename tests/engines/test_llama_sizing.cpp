// The numbers a local generation is sized by, on the figures users meet: word limits, context
// sizes, thread counts, and where a reply's bytes may be cut.

#include "engines/LlamaSizing.h"

#include <QTest>

using namespace scrivlet;

// Qt Test runs the slot ending in _data first, then its partner once per row. QFETCH finds a
// column by name and checks its type, so a column can only be changed in both slots together.
class TestLlamaSizing : public QObject
{
    Q_OBJECT

private slots:
    void ceilingFollowsTheTrainingContext_data()
    {
        QTest::addColumn<int>("trainContext");
        QTest::addColumn<uint>("ceiling");
        // A context of zero or less counts as unknown and gets 4096; known sizes are held between
        // 2048 and 16384. The u suffix is needed because Qt Test aborts when a value's type
        // differs from its column's.
        QTest::newRow("unknown") << 0 << 4096u;
        QTest::newRow("negative") << -1 << 4096u;
        QTest::newRow("small") << 1000 << 2048u;
        QTest::newRow("ordinary") << 8192 << 8192u;
        QTest::newRow("huge") << 131072 << 16384u;
    }

    void ceilingFollowsTheTrainingContext()
    {
        QFETCH(int, trainContext);
        QFETCH(uint, ceiling);
        QCOMPARE(LlamaSizing::contextCeiling(trainContext), ceiling);
    }

    void wordLimitOfEachCeiling_data()
    {
        QTest::addColumn<uint>("ceiling");
        QTest::addColumn<qint64>("words");
        // The rows equal three eighths of the ceiling, cut down to a multiple of ten: 4096 * 3 / 8
        // = 1536 becomes 1530.
        QTest::newRow("2048") << 2048u << qint64(760);
        QTest::newRow("4096") << 4096u << qint64(1530);
        QTest::newRow("8192") << 8192u << qint64(3070);
        QTest::newRow("16384") << 16384u << qint64(6140);
    }

    void wordLimitOfEachCeiling()
    {
        QFETCH(uint, ceiling);
        QFETCH(qint64, words);
        QCOMPARE(LlamaSizing::limitWords(ceiling), words);
    }

    void promptIsTooLongWhenItsReplyCannotFit()
    {
        // The pairs pin the exact edge, where twice the prompt plus 160 meets the ceiling: 2 *
        // 1968 + 160 = 4096 is already too long, and so is 2 * 944 + 160 = 2048.
        QVERIFY(LlamaSizing::isTooLong(1968, 4096));
        QVERIFY(!LlamaSizing::isTooLong(1967, 4096));
        QVERIFY(LlamaSizing::isTooLong(944, 2048));
        QVERIFY(!LlamaSizing::isTooLong(943, 2048));
    }

    void contextHoldsPromptAndBudget_data()
    {
        QTest::addColumn<qint64>("promptTokens");
        QTest::addColumn<qint64>("maxTokens");
        QTest::addColumn<uint>("ceiling");
        QTest::addColumn<uint>("size");
        QTest::addColumn<qint64>("limit");
        // 100 + 456 tokens would round up to 1024, so the floor of 4096 decides the size.
        QTest::newRow("short prompt, at least 4096") << qint64(100) << qint64(456) << 16384u << 4096u << qint64(456);
        QTest::newRow("long reply, rounded to 1024")
            << qint64(3000) << qint64(6256) << 16384u << 10240u << qint64(6256);
        // The request of 16384 is cut to 2 * 3000 + 512 = 6512 before sizing, and 9512 rounds up
        // to 10240. The limit is then what the context leaves, 10240 - 3000 - 8 = 7232, which may
        // exceed the budget used for sizing.
        QTest::newRow("budget is twice the prompt plus 512")
            << qint64(3000) << qint64(16384) << 16384u << 10240u << qint64(7232);
        // The ceiling wins over the rounded 10240, so the reply shrinks to 8192 - 3000 - 8 = 5184
        // tokens.
        QTest::newRow("never above the ceiling") << qint64(3000) << qint64(6256) << 8192u << 8192u << qint64(5184);
        QTest::newRow("no budget") << qint64(100) << qint64(0) << 4096u << 4096u << qint64(0);
    }

    void contextHoldsPromptAndBudget()
    {
        QFETCH(qint64, promptTokens);
        QFETCH(qint64, maxTokens);
        QFETCH(uint, ceiling);
        QFETCH(uint, size);
        QFETCH(qint64, limit);
        QCOMPARE(LlamaSizing::contextSize(promptTokens, maxTokens, ceiling), size);
        QCOMPARE(LlamaSizing::generationLimit(size, promptTokens, maxTokens), limit);
    }

    void threadsLeaveTwoProcessorsFree_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addColumn<int>("threads");
        // At least one thread and at most eight: one processor would otherwise give -1, and 64
        // would give 62.
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("two") << 2 << 1;
        QTest::newRow("three") << 3 << 1;
        QTest::newRow("four") << 4 << 2;
        QTest::newRow("eight") << 8 << 6;
        QTest::newRow("ten") << 10 << 8;
        QTest::newRow("many") << 64 << 8;
    }

    void threadsLeaveTwoProcessorsFree()
    {
        QFETCH(int, processors);
        QFETCH(int, threads);
        QCOMPARE(LlamaSizing::threadCount(processors), threads);
    }

    void instructionsAreTheSharedStartButNeverTheLastPromptToken_data()
    {
        using Tokens = std::vector<std::int32_t>;
        QTest::addColumn<Tokens>("instructions");
        QTest::addColumn<Tokens>("prompt");
        QTest::addColumn<int>("count");
        QTest::newRow("instructions, then the text") << Tokens {1, 2, 3} << Tokens {1, 2, 3, 9, 8} << 3;
        QTest::newRow("last token merged with the text") << Tokens {1, 2, 3} << Tokens {1, 2, 7, 8} << 2;
        QTest::newRow("nothing shared") << Tokens {5, 2} << Tokens {1, 2, 3} << 0;
        QTest::newRow("no instructions") << Tokens {} << Tokens {1, 2, 3} << 0;
        // All three tokens match, yet the last one stays outside the count: 3 - 1 = 2.
        QTest::newRow("the whole prompt") << Tokens {1, 2, 3} << Tokens {1, 2, 3} << 2;
        // With no last token to hold back the count stays 0; an unsigned size minus one would wrap
        // round to a huge number.
        QTest::newRow("empty prompt") << Tokens {1, 2} << Tokens {} << 0;
    }

    void instructionsAreTheSharedStartButNeverTheLastPromptToken()
    {
        using Tokens = std::vector<std::int32_t>;
        QFETCH(Tokens, instructions);
        QFETCH(Tokens, prompt);
        QFETCH(int, count);
        QCOMPARE(LlamaSizing::instructionTokens(instructions, prompt), std::size_t(count));
    }

    void completeUtf8PrefixNeverSplitsACharacter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("complete");
        QTest::newRow("empty") << QByteArray() << qsizetype(0);
        QTest::newRow("ascii") << QByteArray("abc") << qsizetype(3);
        QTest::newRow("whole two-byte") << QByteArray("a\xC3\xA9") << qsizetype(3);
        // The lead byte 0xC3 announces two bytes, so the cut falls before it, after the one byte
        // of the letter.
        QTest::newRow("first byte of two") << QByteArray("a\xC3") << qsizetype(1);
        QTest::newRow("two bytes of three") << QByteArray("ab\xE2\x82") << qsizetype(2);
        QTest::newRow("whole three-byte") << QByteArray("\xE2\x82\xAC") << qsizetype(3);
        QTest::newRow("three bytes of four") << QByteArray("\xF0\x9F\x98") << qsizetype(0);
        QTest::newRow("whole four-byte") << QByteArray("x\xF0\x9F\x98\x80") << qsizetype(5);
        // Stray continuation bytes count as complete, as does the impossible byte 0xFF further
        // down: no later byte can turn them into a character, so holding them back would gain
        // nothing.
        QTest::newRow("only continuation bytes") << QByteArray("\x80\x80") << qsizetype(2);
        QTest::newRow("ascii then continuation") << QByteArray("a\x80") << qsizetype(2);
        QTest::newRow("four continuation bytes") << QByteArray("a\x80\x80\x80\x80") << qsizetype(5);
        QTest::newRow("invalid lead byte") << QByteArray("a\xFF") << qsizetype(2);
    }

    void completeUtf8PrefixNeverSplitsACharacter()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, complete);
        QCOMPARE(LlamaSizing::completeUtf8Prefix(bytes), complete);
    }
};

QTEST_GUILESS_MAIN(TestLlamaSizing)
#include "test_llama_sizing.moc"
