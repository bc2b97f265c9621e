/*
 * Checks the text rules of MemoryStore that need no store object: how clip tidies and shortens a
 * memory, how guessKind sorts a text into a kind, and how parseRemember takes the content out of a
 * typed command. The functions are called statically with plain strings, so the tests share no
 * state and may run in any order. Tables hold the limits where the outcome flips, with
 * textWithMark building long texts that have one possible cutting point.
 */
#include "memory/MemoryStore.h"

#include <QTest>

using namespace scrivlet;

namespace {

// A text of `length` letters with `mark` at `offset` (zero-based).
QString textWithMark(qsizetype length, qsizetype offset, QChar mark)
{
    QString text(length, u'x');
    // The offset must lie below the length. With length 321 and offset 320 the mark is the last
    // character, which is how the expected results of a cut are built.
    text[offset] = mark;
    return text;
}

} // namespace

class TestMemoryTextRules : public QObject
{
    Q_OBJECT

private slots:
    void clipTidies()
    {
        // Four CRLF pairs count as four line breaks and shrink to two, so at most one blank line
        // remains.
        QCOMPARE(MemoryStore::clip(QStringLiteral("a\r\n\r\n\r\n\r\nb"), 500), QStringLiteral("a\n\nb"));
        QCOMPARE(MemoryStore::clip(QStringLiteral("  \n a\n\n\n\n\n\nb \t\n"), 500), QStringLiteral("a\n\nb"));
        // Trimming comes before measuring. The first six characters of the trimmed text are
        // "short.", which end in a period and need no ellipsis; cutting first would give " short".
        QCOMPARE(MemoryStore::clip(QStringLiteral(" short. text "), 6), QStringLiteral("short."));
    }

    void clipCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("max");
        QTest::addColumn<QString>("expected");
        // The cut falls after the period at offset 320, keeping 321 characters. A cut at a
        // sentence end gets no ellipsis.
        QTest::newRow("at a late period")
            << textWithMark(600, 320, u'.') << qsizetype(500) << textWithMark(321, 320, u'.');
        // Cutting at offset 100 would throw away too much, so the text is cut at the maximum. The
        // ellipsis comes on top, making 501 characters.
        QTest::newRow("early period ignored")
            << textWithMark(600, 100, u'.') << qsizetype(500) << textWithMark(500, 100, u'.') + u'…';
        QTest::newRow("at a line feed, trimmed")
            << textWithMark(600, 260, u'\n') << qsizetype(500) << QString(260, u'x');
        // Half of 500 is 250, and the mark must lie beyond it: 250 is refused, 251 in the next row
        // is accepted.
        QTest::newRow("at exactly half is too early")
            << textWithMark(600, 250, u'!') << qsizetype(500) << textWithMark(500, 250, u'!') + u'…';
        QTest::newRow("just past half") << textWithMark(600, 251, u'?') << qsizetype(500)
                                        << textWithMark(252, 251, u'?');
        // The threshold follows the maximum: half of 400 is 200, so offset 201 is just late
        // enough.
        QTest::newRow("learned maximum") << textWithMark(450, 201, u'.') << qsizetype(400)
                                         << textWithMark(202, 201, u'.');
        // The first 500 characters end in 200 spaces, which are trimmed before the ellipsis is
        // added.
        QTest::newRow("cut head trimmed") << QString(300, u'x') + QString(250, u' ') + QString(100, u'y')
                                          << qsizetype(500) << QString(300, u'x') + u'…';
    }

    void clipCuts()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, max);
        QFETCH(QString, expected);
        QCOMPARE(MemoryStore::clip(text, max), expected);
    }

    void clipCountsCharacters()
    {
        // Each flag is one character of four code units.
        const QString flags = QString(QStringLiteral("🇩🇪")).repeated(10);
        // Ten flags fill 40 code units but count as 10 characters, so nothing is cut. Counting
        // units would shorten the text and could split a flag.
        QCOMPARE(MemoryStore::clip(flags, 10), flags);
        QCOMPARE(MemoryStore::clip(flags, 4), QString(QStringLiteral("🇩🇪")).repeated(4) + u'…');
    }

    void guessKind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<MemoryKind>("expected");
        QTest::newRow("style opener") << "Always sign emails with Best" << MemoryKind::Style;
        QTest::newRow("typographic don’t") << "Don’t use emojis" << MemoryKind::Style;
        QTest::newRow("ASCII don't") << "Don't use emojis" << MemoryKind::Style;
        QTest::newRow("opener without space") << "  In Slack be brief" << MemoryKind::Style;
        // Four words are too many for a Word, in spite of the capitals.
        QTest::newRow("four words") << "I live in Berlin" << MemoryKind::About;
        QTest::newRow("capitalised word") << "Tokyo" << MemoryKind::Word;
        QTest::newRow("lower-case word") << "tokyo" << MemoryKind::About;
        // The comma alone decides: "Acme Corp" below has two words as well and is a Word.
        QTest::newRow("comma") << "Acme, Inc" << MemoryKind::About;
        // The capital may stand anywhere in the word, not just at its start.
        QTest::newRow("inner capital") << "kWh" << MemoryKind::Word;
        QTest::newRow("two names") << "Acme Corp" << MemoryKind::Word;
        // Empty and blank texts have no capital, yet give Word and not About as "tokyo" does.
        QTest::newRow("empty") << "" << MemoryKind::Word;
        QTest::newRow("blank") << " \n\t " << MemoryKind::Word;
    }

    void guessKind()
    {
        QFETCH(QString, text);
        QFETCH(MemoryKind, expected);
        QCOMPARE(MemoryStore::guessKind(text), expected);
    }

    void parseRemember_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("remember that") << "Remember that I prefer tea" << std::optional<QString>("I prefer tea");
        QTest::newRow("colon") << "REMEMBER: use metric units" << std::optional<QString>("use metric units");
        QTest::newRow("plain") << "remember my dog is called Rex" << std::optional<QString>("my dog is called Rex");
        QTest::newRow("outer spaces") << "  remember   Oslo  " << std::optional<QString>("Oslo");
        // A command without content gives no value, not an empty string, so a caller cannot store
        // an empty memory by testing has_value alone.
        QTest::newRow("bare") << "remember" << std::optional<QString>();
        QTest::newRow("colon and spaces") << "remember:    " << std::optional<QString>();
        // "Remember" must be a whole word; a longer word that begins with it is ordinary text.
        QTest::newRow("other word") << "Remembering things" << std::optional<QString>();
        QTest::newRow("no command") << "fix this" << std::optional<QString>();
    }

    void parseRemember()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(MemoryStore::parseRemember(query), expected);
    }
};

QTEST_GUILESS_MAIN(TestMemoryTextRules)
#include "test_memory_text_rules.moc"
