/*
 * Checks that cleaning a reply while it arrives gives the same text as cleaning it whole. A reply
 * is cut into pieces and fed to one StreamedCleanup, and after each piece its result must equal
 * what cleanOutput makes of the reply up to that point. The cuts are lists of end positions,
 * either evenly spaced for chosen replies or random for replies put together from fragments.
 * cleanOutput is the measure here, so a change to its rules has to be matched in StreamedCleanup
 * or these tests fail.
 */
#include "model/ReplyCleanup.h"
#include "model/StreamedCleanup.h"

#include <QRandomGenerator>
#include <QTest>

using namespace scrivlet;

namespace {

// Feeds `reply` in the pieces that end at `cuts` and compares after every piece; the first
// difference, as "after <reply so far>: <cleaned> instead of <expected>", or nothing.
QString firstDifference(const QString& reply, const QList<qsizetype>& cuts)
{
    // One object takes all the pieces, because the state it carries from one to the next is what
    // is being tested.
    StreamedCleanup cleanup;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        // A piece runs from the previous cut to this one, so the cuts must ascend and stay within
        // the reply.
        cleanup.append(QStringView(reply).sliced(from, cut - from));
        from = cut;
        // The empty original holds no tags, fences or quotes, so it switches none of the rules
        // off, and it adds no outer white space.
        const QString expected = cleanOutput(reply.left(cut), QString());
        const QString cleaned = cleanup.cleaned();
        if (cleaned != expected)
            return QStringLiteral("after «%1»: «%2» instead of «%3»").arg(reply.left(cut), cleaned, expected);
    }
    return {};
}

// Gives the end positions of pieces of equal size, the last one shorter if need be: length 10 and
// size 4 give 4, 8, 10. pieceSize must be above zero, or the loop would not end.
QList<qsizetype> evenCuts(qsizetype length, qsizetype pieceSize)
{
    QList<qsizetype> cuts;
    for (qsizetype cut = pieceSize; cut < length; cut += pieceSize)
        cuts.append(cut);
    // The loop stops before the length, so the end is added exactly once: length 8 and size 4 give
    // 4, 8.
    cuts.append(length);
    return cuts;
}

} // namespace

class TestStreamedCleanup : public QObject
{
    Q_OBJECT

private slots:
    void followsTheReplyPieceByPiece_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("plain reply") << QStringLiteral("  Hello there, how are you?  \n");
        QTest::newRow("thinking first") << QStringLiteral("<think>They want a fix.</think>\nHello.");
        QTest::newRow("two thinking blocks") << QStringLiteral("<think>a</think>Hi <think>b</think>there");
        QTest::newRow("a block that never closes") << QStringLiteral("Hello <think>still thinking and more");
        // Until the closing mark arrives, the reasoning counts as text and is shown. Then it has
        // to vanish, so the cleaned text can get shorter as the reply grows.
        QTest::newRow("stray closing mark") << QStringLiteral("reasoning first</think>\n\nHello.");
        QTest::newRow("text tags") << QStringLiteral("<text>\nHello.\n</text>");
        // These begin like the real marks but turn out to be something else, so text held back or
        // dropped on suspicion has to come back.
        QTest::newRow("tags that are not marks") << QStringLiteral("a <b>bold</b> <thin> <text and <te>");
        QTest::newRow("fence with a language") << QStringLiteral("```markdown\nHello.\nSecond line.\n```");
        QTest::newRow("fence without a closing line") << QStringLiteral("```\nHello.\nBye.```");
        QTest::newRow("fence on one line") << QStringLiteral("```Hello.```");
        QTest::newRow("fenced reply of six") << QStringLiteral("``````");
        // The first line may only go once text follows it, as a single line is not a lead-in.
        QTest::newRow("lead-in line") << QStringLiteral("Here is the corrected text:\nI’m here.\nAll of it.");
        QTest::newRow("lead-in in capitals") << QStringLiteral("SURE, here you go:\n\n  Done.  ");
        QTest::newRow("a colon that leads nowhere") << QStringLiteral("Dear team:\nThanks.");
        QTest::newRow("typographic double quotes") << QStringLiteral("“Hello there.”");
        // After the second quote the reply so far is "Hello." in quotes, and both marks are
        // stripped. The words that follow show that the pair does not enclose the whole, so the
        // marks must return.
        QTest::newRow("straight double quotes") << QStringLiteral("\"Hello.\" and then \"more.\"");
        QTest::newRow("apostrophe inside") << QStringLiteral("'don't'");
        QTest::newRow("quotes in quotes") << QStringLiteral("\"‘Fine.’\"");
        QTest::newRow("typographic single quotes") << QStringLiteral("‘Fine.’");
        // The accent comes after the closing quote and fuses with it into one grapheme, so what
        // looked like a closing quote stops being one.
        QTest::newRow("a mark on the closing quote") << QStringLiteral("\"Hello.\"\u0301 and \"e\u0301\"");
        // Taking out the inner block joins "<th" and "ink>" into a new opening tag, which a search
        // of the raw text alone would miss.
        QTest::newRow("an opening made across a block") << QStringLiteral("<th<think>x</think>ink>hidden</think>after");
        QTest::newRow("an opening made across two blocks")
            << QStringLiteral("<th<think>1</think>in<think>2</think>k>hidden</think>shown");
        // Here the removal of "<text>" makes the closing tag: "</te" and "xt>" meet.
        QTest::newRow("a closing tag made by removing a tag") << QStringLiteral("</te<text>xt>kept");
        QTest::newRow("everything at once")
            << QStringLiteral("<think>plan</think>\n```text\nHere is the text:\n“Fixed <text>it</text>.”\n```\n");
        // Graphemes of several code points: an accent after its letter, U+0600, which joins the
        // character after it, and a flag made of two regional indicators.
        QTest::newRow("emoji and marks") << QStringLiteral("\"🙂 e\u0301 \u0600x 🇫🇷\"");
    }

    // Fed in pieces of every size from one to nine characters, the text after each piece is what
    // cleanOutput makes of the reply so far.
    void followsTheReplyPieceByPiece()
    {
        QFETCH(QString, reply);
        // Small pieces cut through every mark, while larger ones bring several marks or the end of
        // one and the start of another at once.
        for (qsizetype pieceSize = 1; pieceSize <= 9; ++pieceSize) {
            const QString difference = firstDifference(reply, evenCuts(reply.size(), pieceSize));
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("pieces of %1, ").arg(pieceSize) + difference));
        }
    }

    // Replies made at random of the marks, their fragments, quotes, fences, line breaks, blanks,
    // lead-ins and words, cut at random places.
    void followsRandomRepliesPieceByPiece()
    {
        // Halves such as "th" and "ink" or "te" and "xt>" are in the list so that marks also come
        // about by chance, across fragments and across removed tags.
        const QStringList fragments {"<", ">", "/", "think", "text", "th", "ink", "te", "xt>", "k>", "<think>",
            "</think>", "<text>", "</text>", "</", "```", "``", "\n", "\n\n", " ", "\t", "\"", "“", "”", "'", "‘", "’",
            "Here is the text:", "Sure:", ":", "word", "é", "e\u0301", "\u0301", "\u0600", "🙂", "x"};
        // The fixed seed makes the same replies and cuts in every run, so a failure can be
        // repeated.
        QRandomGenerator random(45);
        for (int round = 0; round < 3000; ++round) {
            QString reply;
            // The upper bound is exclusive: 1 to 23 fragments, so no reply is empty.
            const int count = random.bounded(1, 24);
            for (int index = 0; index < count; ++index)
                reply += fragments[random.bounded(int(fragments.size()))];
            QList<qsizetype> cuts;
            for (qsizetype cut = 0; cut < reply.size();) {
                // Pieces have one to five QChars, limited by the end of the reply. In "x🙂", three
                // QChars long, a cut at 2 would split the emoji and is moved to 3.
                cut = std::min(reply.size(), cut + random.bounded(1, 6));
                // Never between the halves of a surrogate pair: a piece of a reply is whole text.
                if (cut < reply.size() && reply[cut].isLowSurrogate())
                    ++cut;
                cuts.append(cut);
            }
            const QString difference = firstDifference(reply, cuts);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

    // The closing tag makes the cleanup discard what came before it. After clear, neither that nor
    // the open quote may affect the next reply, whose own stray tag must be handled afresh.
    void clearingStartsOver()
    {
        StreamedCleanup cleanup;
        cleanup.append(u"reasoning</think>\"Hello");
        // The quote has no partner yet, so it stays.
        QCOMPARE(cleanup.cleaned(), QStringLiteral("\"Hello"));
        cleanup.clear();
        QCOMPARE(cleanup.cleaned(), QString());
        cleanup.append(u"Plain</think> start");
        QCOMPARE(cleanup.cleaned(), QStringLiteral("start"));
    }
};

QTEST_GUILESS_MAIN(TestStreamedCleanup)
#include "test_streamed_cleanup.moc"
