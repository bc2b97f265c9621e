/*
 * Checks how a model's reply is turned into text that can stand in for the user's original. Qt
 * Test runs a slot once per row of the table built by the slot of the same name ending in _data,
 * and the checking slot fetches the row's columns by name. The cleaning rows pair a reply with an
 * original because marks that the original holds itself are treated as the user's own. Two smaller
 * tables check the tests for a lead-in line and for white space at the end. The rows share no
 * state, so a new one can go anywhere in its table.
 */
#include "model/ReplyCleanup.h"

#include <QTest>

using namespace scrivlet;

// The class is declared in a source file, so the moc output must be included at the end of the
// file, or the meta-object that lists the slots would not be linked.
class TestReplyCleanup : public QObject
{
    Q_OBJECT

private slots:
    // The values of a row must come in the order of the columns: reply, original, then the
    // expected text.
    void cleanOutput_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("cleaned");

        QTest::newRow("plain reply") << "Hello there."
                                     << "helo there"
                                     << "Hello there.";
        QTest::newRow("thinking block") << "<think>They want a fix.</think>\nHello."
                                        << "helo"
                                        << "Hello.";
        // The blocks are cut out one by one. A cut from the first opening to the last closing
        // would also take "Hi " and leave only "there".
        QTest::newRow("two thinking blocks") << "<think>a</think>Hi <think>b</think>there"
                                             << "hi"
                                             << "Hi there";
        // The blank before the opening tag goes as well, since it ends up as outer white space.
        QTest::newRow("unclosed thinking block removes the rest") << "Hello <think>still thinking"
                                                                  << "helo"
                                                                  << "Hello";
        // Nothing is left to show, so the result is empty; it does not fall back to the original.
        QTest::newRow("only an unclosed thinking block") << "<think>hmm"
                                                         << "helo"
                                                         << "";
        // A closing tag without an opening means that the reply began inside the block, so
        // everything up to and including the tag is dropped, and then the two line breaks after
        // it.
        QTest::newRow("stray closing tag") << "reasoning first</think>\n\nHello."
                                           << "helo"
                                           << "Hello.";
        QTest::newRow("text tags") << "<text>\nHello.\n</text>"
                                   << "helo"
                                   << "Hello.";
        // The language word belongs to the opening fence line and is removed with it.
        QTest::newRow("code fence with a language") << "```markdown\nHello.\n```"
                                                    << "helo"
                                                    << "Hello.";
        // The closing backticks share a line with "Bye.", so they do not count as a closing fence
        // and stay in the text. The opening line is removed all the same.
        QTest::newRow("code fence without a closing line") << "```\nHello.\nBye.```"
                                                           << "helo"
                                                           << "Hello.\nBye.```";
        // An inline "```" anywhere in the original is enough to keep the fence, even though it
        // does not enclose the whole original.
        QTest::newRow("fence kept when the original has one") << "```\ncode\n```"
                                                              << "see ```code```"
                                                              << "```\ncode\n```";
        // With no line break there is no opening fence line to take off, so the backticks stay as
        // they are.
        QTest::newRow("fenced reply of six characters") << "``````"
                                                        << "x"
                                                        << "``````";
        QTest::newRow("preamble line") << "Here is the corrected text:\nI’m here."
                                       << "im here"
                                       << "I’m here.";
        // The phrase is matched without regard to case, and the empty line after the lead-in goes
        // with it.
        QTest::newRow("preamble in any case") << "SURE, here you go:\n\nDone."
                                              << "done"
                                              << "Done.";
        QTest::newRow("preamble kept when the original starts with it") << "Summary:\nAll good."
                                                                        << "Summary:\nall good"
                                                                        << "Summary:\nAll good.";
        // A lead-in needs text after it. Removing a sole line would leave the user with an empty
        // result.
        QTest::newRow("one line is never a preamble") << "Corrected:"
                                                      << "corected:"
                                                      << "Corrected:";
        QTest::newRow("typographic double quotes") << "“Hello there.”"
                                                   << "helo there"
                                                   << "Hello there.";
        QTest::newRow("straight double quotes") << "\"Hello.\""
                                                << "helo"
                                                << "Hello.";
        // Two rules meet here: the quotes stay because the original has them inside its outer
        // white space, and the two blanks before and the one after are taken from the original.
        QTest::newRow("quotes kept when the original has them") << "“Hello.”"
                                                                << "  “helo.” "
                                                                << "  “Hello.” ";
        // The text starts and ends with a matching pair, but the marks inside show that the pair
        // does not enclose the whole. Stripping it would leave "Yes” and “no".
        QTest::newRow("two quoted words keep their marks") << "“Yes” and “no”"
                                                           << "yes and no"
                                                           << "“Yes” and “no”";
        // A straight quote is the same character as the apostrophe, so the inner one cannot be
        // told from a closing mark and the outer pair stays.
        QTest::newRow("apostrophe inside keeps straight single quotes") << "'don't'"
                                                                        << "dont"
                                                                        << "'don't'";
        QTest::newRow("typographic single quotes") << "‘Fine.’"
                                                   << "fine"
                                                   << "Fine.";
        // The straight pair comes off first, which lays the typographic pair bare for its own
        // turn.
        QTest::newRow("pairs are tried one after the other") << "\"“Hi.”\""
                                                             << "hi"
                                                             << "Hi.";
        // The combining accent joins the quote before it into one grapheme, which is no longer a
        // plain quote. A comparison by single QChar would strip it and leave the accent without
        // its base.
        QTest::newRow("a quote with a combining mark is no quote") << "\"\u0301Hi\""
                                                                   << "hi"
                                                                   << "\"\u0301Hi\"";
        // The reply's own outer white space is thrown away: its two leading blanks and its line
        // break give way to the original's leading line break and two trailing blanks.
        QTest::newRow("outer white space of the original comes back") << "  Hello.\n"
                                                                      << "\nhelo  "
                                                                      << "\nHello.  ";
        // White space that makes up the whole original counts as leading only. If it counted as
        // trailing too, it would be added twice.
        QTest::newRow("original of only white space") << "Hello."
                                                      << " \n "
                                                      << " \n Hello.";
        QTest::newRow("empty original adds nothing") << "<text>Hi</text>"
                                                     << ""
                                                     << "Hi";
        // The layers come off from the outside in: thinking block, fence, lead-in line, quotes.
        // Only then are the original's tab and line break put around what is left.
        QTest::newRow("everything at once") << "<think>plan</think>\n```\nHere's the fix:\n“Their here.”\n```"
                                            << "\tthere here\n"
                                            << "\tTheir here.\n";

        // The user's own tags stay in the text.
        QTest::newRow("original with a thinking tag") << "Wrap it in <think> and </think> tags."
                                                      << "wrap it in <think> and </think> tags"
                                                      << "Wrap it in <think> and </think> tags.";
        // The complete block is still removed, but the closing tag in the original switches off
        // the rule for stray ones. Otherwise everything up to the second "</think>" would go and
        // only "here." would remain.
        QTest::newRow("original with a closing thinking tag only") << "<think>x</think>Close with </think> here."
                                                                   << "close with </think> here"
                                                                   << "Close with </think> here.";
        QTest::newRow("original with text tags") << "Use <text> and </text>."
                                                 << "use <text> and </text>"
                                                 << "Use <text> and </text>.";
        // Opening and closing tags are judged separately. The original holds only "<text>", so
        // both openings in the reply stay, the added one included, while "</text>" is removed.
        QTest::newRow("original with an opening text tag only") << "<text>Put <text> first.</text>"
                                                                << "put <text> first"
                                                                << "<text>Put <text> first.";
    }

    void cleanOutput()
    {
        QFETCH(QString, reply);
        QFETCH(QString, original);
        QFETCH(QString, cleaned);
        // The qualified name is needed because the slot cleanOutput hides the function of the same
        // name inside this class.
        QCOMPARE(scrivlet::cleanOutput(reply, original), cleaned);
    }

    void preambleLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isPreamble");
        QTest::newRow("here is") << "Here is the text:" << true;
        QTest::newRow("plain apostrophe") << "Here's your text:" << true;
        // The phrase is compared character by character, so U+2019 does not match the plain
        // apostrophe of the row above.
        QTest::newRow("typographic apostrophe is not the phrase") << "Here’s your text:" << false;
        QTest::newRow("tl;dr") << "TL;DR:" << true;
        // A known opening is not enough: the line must also end in a colon.
        QTest::newRow("no colon") << "Here is the text" << false;
        QTest::newRow("other opening") << "Dear team:" << false;
        // 4 letters, 84 fillers and the colon make 89 characters, the longest line that still
        // counts. The next row has one more and fails.
        QTest::newRow("89 characters") << QString("Sure" + QString(84, 'x') + ":") << true;
        QTest::newRow("90 characters") << QString("Sure" + QString(85, 'x') + ":") << false;
        QTest::newRow("89 characters counted as graphemes")
            << QString("Sure" + QString("e\u0301").repeated(84) + ":") << true;
    }

    void preambleLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, isPreamble);
        QCOMPARE(isPreambleLine(line), isPreamble);
    }

    void trailingWhitespace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trailing");
        QTest::newRow("empty") << ""
                               << "";
        // This goes with the cleanOutput row for an original of only white space: the run is
        // already taken as leading, so nothing is reported as trailing.
        QTest::newRow("all white space") << " \n\t"
                                         << "";
        // The run starts right after "b" and reaches across the line break to the end of the text.
        // The blank between the letters is not part of it.
        QTest::newRow("spaces and line breaks") << "a b \r\n  "
                                                << " \r\n  ";
        QTest::newRow("no-break space") << "a\u00a0"
                                        << "\u00a0";
        // The two adjacent literals join into "a b", whose only blank is inside the text.
        QTest::newRow("none") << "a "
                                 "b"
                              << "";
    }

    void trailingWhitespace()
    {
        QFETCH(QString, text);
        QFETCH(QString, trailing);
        // Qualified for the same reason as in cleanOutput: the slot's name hides the function.
        QCOMPARE(scrivlet::trailingWhitespace(text), trailing);
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestReplyCleanup)
#include "test_reply_cleanup.moc"
