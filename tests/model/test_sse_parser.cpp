/*
 * Checks the two stages that turn a streamed response body into server-sent events.
 * SSELineSplitter takes byte pieces cut at arbitrary places and hands out whole lines; SSEParser
 * takes one line at a time and returns an event only when a blank line closes it. The splitter
 * must be drained after an append, and finish must come before the last draining, an order the
 * helper split keeps for the tests of line breaks. The two stages are tested apart, so the parser
 * tests feed lines without their breaks.
 */
#include "model/SSEParser.h"

#include <QTest>

using namespace scrivlet;

namespace {

// Runs the pieces through one splitter and returns the lines in order. They are stored as separate
// byte arrays because the splitter ends with this function.
QList<QByteArray> split(const QList<QByteArray>& pieces)
{
    SSELineSplitter splitter;
    QList<QByteArray> lines;
    // One piece can complete several lines or none, so lines are taken until nextLine has nothing
    // more to give.
    const auto takeLines = [&] {
        while (const auto line = splitter.nextLine())
            lines.append(line->toByteArray());
    };
    for (const QByteArray& piece : pieces) {
        splitter.append(piece);
        takeLines();
    }
    // finish releases a last line that has no break and adds the closing blank line, so the lines
    // must be taken once more after it.
    splitter.finish();
    takeLines();
    return lines;
}

} // namespace

class TestSSEParser : public QObject
{
    Q_OBJECT

private slots:
    void eventNameAndDataLinesMakeOneEvent()
    {
        SSEParser parser;
        QCOMPARE(parser.feed("event: done"), std::nullopt);
        QCOMPARE(parser.feed("data: first"), std::nullopt);
        QCOMPARE(parser.feed("data:second"), std::nullopt);
        // Several data lines are joined by a line feed without one at the end. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(parser.feed(""), (SSEEvent {QByteArray("done"), "first\nsecond"}));
        // The parser must be empty again after an event, or the next one would begin with the old
        // data and name.
        QVERIFY(parser.dataLines.isEmpty());
        QCOMPARE(parser.event, std::nullopt);
    }

    // The blank line returns no event because there is no data, but it still drops "ping". The
    // next event therefore has no name at all.
    void blankLineWithoutDataForgetsTheEventName()
    {
        SSEParser parser;
        parser.feed("event: ping");
        QCOMPARE(parser.feed(""), std::nullopt);
        parser.feed("data: x");
        QCOMPARE(parser.feed(""), (SSEEvent {std::nullopt, "x"}));
    }

    void dataValues_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("data");
        // Only the first of the two blanks after the colon belongs to the syntax; the second is
        // data.
        QTest::newRow("one blank removed") << QList<QByteArray> {"data:  two"} << QByteArray(" two");
        QTest::newRow("trailing blanks stay") << QList<QByteArray> {"data: a  "} << QByteArray("a  ");
        // An empty value still counts as a data line, so the blank line returns an event with
        // empty data instead of none.
        QTest::newRow("empty value") << QList<QByteArray> {"data:"} << QByteArray("");
        QTest::newRow("comment between") << QList<QByteArray> {"data: a", ": keep-alive", "data: b"}
                                         << QByteArray("a\nb");
        // Field names are matched with their case and need the colon: neither "data" nor "Data:
        // no" adds a line, so the result is "yes" without a line break before it.
        QTest::newRow("other fields ignored")
            << QList<QByteArray> {"id: 7", "retry: 10", "data", "Data: no", "data: yes"} << QByteArray("yes");
    }

    void dataValues()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, data);
        SSEParser parser;
        for (const QByteArray& line : lines)
            QCOMPARE(parser.feed(line), std::nullopt);
        const auto event = parser.feed("");
        // This has to come first, since the next line reads through the optional.
        QVERIFY(event.has_value());
        QCOMPARE(event->data, data);
    }

    // The name loses blanks and tabs on both sides, unlike a data value, which loses at most one
    // blank in front.
    void eventNameIsTrimmedOfBlanksAndTabs()
    {
        SSEParser parser;
        parser.feed("event:\t message_stop \t");
        parser.feed("data: {}");
        QCOMPARE(parser.feed("")->event, std::optional<QByteArray>("message_stop"));
    }

    // The end of the body always adds one blank line, which closes an event still open.
    void linesEndInAnyLineBreak_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<QByteArray>>("lines");
        // The line feed after "c" ends that line, and the last empty entry comes from finish, not
        // from the text.
        QTest::newRow("line feeds") << QList<QByteArray> {"a\nb\n\nc\n"} << QList<QByteArray> {"a", "b", "", "c", ""};
        QTest::newRow("carriage return and line feed")
            << QList<QByteArray> {"a\r\nb\r\n\r\n"} << QList<QByteArray> {"a", "b", "", ""};
        QTest::newRow("carriage returns") << QList<QByteArray> {"a\rb\r\r"} << QList<QByteArray> {"a", "b", "", ""};
        // The line feed that opens the second piece completes the break begun by the carriage
        // return and must not yield an empty line. The splitter has to remember this across the
        // empty piece too, so only "a", "b" and the closing blank line come out.
        QTest::newRow("split between CR and LF")
            << QList<QByteArray> {"a\r", "\nb\r", "", "\n"} << QList<QByteArray> {"a", "b", ""};
        QTest::newRow("line across pieces")
            << QList<QByteArray> {"da", "ta: x", "y\n"} << QList<QByteArray> {"data: xy", ""};
        QTest::newRow("last line without break") << QList<QByteArray> {"a\nb"} << QList<QByteArray> {"a", "b", ""};
        // "é" is C3 A9 and "€" E2 82 AC: the pieces cut inside both.
        QTest::newRow("character split across pieces") << QList<QByteArray> {"data: caf\xC3", "\xA9 \xE2\x82", "\xAC\n"}
                                                       << QList<QByteArray> {"data: caf\xC3\xA9 \xE2\x82\xAC", ""};
    }

    void linesEndInAnyLineBreak()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(split(pieces), lines);
    }

    // Only the line still waiting for its end counts against the bound, however much came before.
    void aLineWithoutEndPastTheBoundIsOverlong()
    {
        SSELineSplitter splitter;
        // A waiting line of exactly longestLine bytes is still allowed; the single byte appended
        // later takes it over the bound.
        const QByteArray longest(SSELineSplitter::longestLine, 'x');
        splitter.append("data: a\n");
        splitter.append(longest);
        // Takes the finished "data: a" out, so that only the unfinished line is left to be
        // measured.
        while (splitter.nextLine()) { }
        QVERIFY(!splitter.isOverlong());
        splitter.append("x");
        QVERIFY(splitter.isOverlong());
        // The break ends the long line. Once it has been taken nothing is waiting, and the
        // splitter is no longer overlong: the state follows the waiting text and does not stick.
        splitter.append("\n");
        QVERIFY(splitter.nextLine().has_value());
        QVERIFY(!splitter.isOverlong());
    }
};

QTEST_GUILESS_MAIN(TestSSEParser)
#include "test_sse_parser.moc"
