/*
 * Checks how the palette turns a typed query into its list of rows. A score ranks action titles
 * against the query, the matches come best first, and a row for the query as a free request
 * follows unless the query is the shown name of an action. A remember command with something to
 * save takes another path and gives a single remember row. The rows are compared as short strings
 * made by describe(), so a case states kind, text and order in one list. The clipping and
 * shortening of texts is checked separately.
 */
#include "memory/MemoryStore.h"
#include "palette/PaletteRows.h"

#include "palette/PaletteFixtures.h"

#include <QTest>

using namespace scrivlet;

Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// In the list passed to rows() this one stands before shorten, the reverse of their scores for sh
// and ort, so those cases show that sorting took place.
const WritingAction makeShorter = paletteAction(QStringLiteral("shorter"), QStringLiteral("Make shorter"));
const WritingAction shorten = paletteAction(QStringLiteral("shorten"), QStringLiteral("Shorten"));

QStringList describe(const QList<PaletteChoice>& rows)
{
    QStringList described;
    for (const PaletteChoice& row : rows) {
        switch (row.kind()) {
        case PaletteChoice::Kind::Action:
            described.append(QStringLiteral("action:") + row.action()->displayName());
            break;
        case PaletteChoice::Kind::Custom:
            described.append(QStringLiteral("custom:") + row.text());
            break;
        case PaletteChoice::Kind::Remember:
            described.append(QStringLiteral("remember:") + row.text());
            break;
        }
    }
    return described;
}

} // namespace

class TestPaletteRows : public QObject
{
    Q_OBJECT

private slots:
    // The expected scores follow a base minus the title's length in characters: 1000 for a prefix,
    // 800 for the start of a later word, 600 for a match inside a word, 400 when the query's words
    // are all there but apart, 200 when its letters merely appear in order. Shorten has 7
    // characters, so sh gives 1000 - 7 = 993; Make shorter has 12, so it gives 800 - 12 = 788. No
    // match is nullopt, not 0.
    void scoresByTier_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<int>>("score");
        QTest::newRow("sh: prefix") << "sh"
                                    << "Shorten" << std::optional(993);
        QTest::newRow("sh: word start") << "sh"
                                        << "Make shorter" << std::optional(788);
        QTest::newRow("ort: substring") << "ort"
                                        << "Make shorter" << std::optional(588);
        QTest::newRow("ort: shorter title") << "ort"
                                            << "Shorten" << std::optional(593);
        QTest::newRow("all words, any order") << "shorter make"
                                              << "Make shorter" << std::optional(388);
        QTest::newRow("not every word") << "shorter make"
                                        << "Shorten" << std::optional<int>();
        QTest::newRow("in order") << "mks"
                                  << "Make shorter" << std::optional(188);
        QTest::newRow("upper-case query") << "MAKE SHORTER"
                                          << "Make shorter" << std::optional(988);
        // The query isn't found as one piece, but both of its words are, so it falls to the 400
        // tier. The title has 16 characters.
        QTest::newRow("a b: words apart") << "a b"
                                          << "Bullets and more" << std::optional(400 - 16);
        QTest::newRow("out of order") << "ksm"
                                      << "Make shorter" << std::optional<int>();
        // A tab doesn't part words. It stays in the query and must be found in the title like a
        // letter.
        QTest::newRow("tab is a character") << "make\tshorter"
                                            << "Make shorter" << std::optional<int>();
        // The query spells é as e plus a combining accent and the title has it as one code point.
        // They must match all the same, here as a prefix of a title of 9 characters.
        QTest::newRow("decomposed accent")
            << QString::fromUtf8("cafe\u0301") << QString::fromUtf8("Caf\u00e9 tone") << std::optional(1000 - 9);
        QTest::newRow("accents count") << "cafe" << QString::fromUtf8("Caf\u00e9") << std::optional<int>();
        // The thumb and its skin tone make one visible character, so the length is 2. Counting
        // UTF-16 units would give 5 and a score of 995.
        QTest::newRow("length in characters")
            << "f" << QString::fromUtf8("F\U0001F44D\U0001F3FD") << std::optional(1000 - 2);
    }

    void scoresByTier()
    {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(std::optional<int>, score);
        QCOMPARE(PaletteRows::matchScore(query, title), score);
    }

    void listsMatchesBestFirstThenTheRequest_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("sh") << "sh" << QStringList {"action:Shorten", "action:Make shorter", "custom:sh"};
        QTest::newRow("ort") << "ort" << QStringList {"action:Shorten", "action:Make shorter", "custom:ort"};
        QTest::newRow("shorter make") << "shorter make" << QStringList {"action:Make shorter", "custom:shorter make"};
        QTest::newRow("mks") << "mks" << QStringList {"action:Make shorter", "custom:mks"};
        // The query equals the action's name apart from case, so a request row would only repeat
        // it and is left out.
        QTest::newRow("MAKE SHORTER names an action") << "MAKE SHORTER" << QStringList {"action:Make shorter"};
        QTest::newRow("no match: request alone, inner spaces kept") << "  tell  a joke \n"
                                                                    << QStringList {"custom:tell  a joke"};
        // Without a query there is nothing to rank by: the rows keep the list order and no request
        // row is added.
        QTest::newRow("empty: every action") << "" << QStringList {"action:Make shorter", "action:Shorten"};
        QTest::newRow("spaces only: every action") << "   " << QStringList {"action:Make shorter", "action:Shorten"};
    }

    void listsMatchesBestFirstThenTheRequest()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        QCOMPARE(describe(PaletteRows::rows(query, QStringLiteral("Some text"), false, {makeShorter, shorten})), rows);
    }

    void equalScoresKeepTheListOrder()
    {
        // Both titles are prefix matches of 7 characters and score 993, so only a stable sort
        // keeps them as given.
        const WritingAction first = paletteAction(QStringLiteral("a"), QStringLiteral("Tone up"));
        const WritingAction second = paletteAction(QStringLiteral("b"), QStringLiteral("Tone it"));
        QCOMPARE(describe(PaletteRows::rows(QStringLiteral("tone"), std::nullopt, false, {first, second})),
            QStringList({"action:Tone up", "action:Tone it", "custom:tone"}));
    }

    void translateTitleNamesTheLanguage()
    {
        // The query is compared with displayName(), not with name: Translate to French matches
        // whole, so no request row follows.
        WritingAction translate = paletteAction(QStringLiteral("translate"), QStringLiteral("Translate"));
        translate.instructions = QStringLiteral("Translate the text to {language}.");
        translate.targetLanguage = QStringLiteral("French");
        QCOMPARE(describe(PaletteRows::rows(QStringLiteral("translate to french"), std::nullopt, false, {translate})),
            QStringList({"action:Translate to French"}));
    }

    void aiChatPutsThePromptActionFirst()
    {
        const WritingAction prompt = paletteAction(QStringLiteral("prompt"), QStringLiteral("Improve prompt"));
        const QList<WritingAction> enabled {makeShorter, shorten, prompt};
        QCOMPARE(describe(PaletteRows::rows(QString(), std::nullopt, true, enabled)),
            QStringList({"action:Improve prompt", "action:Make shorter", "action:Shorten"}));
        QCOMPARE(describe(PaletteRows::rows(QString(), std::nullopt, false, enabled)),
            QStringList({"action:Make shorter", "action:Shorten", "action:Improve prompt"}));
        QVERIFY(PaletteRows::rows(QString(), std::nullopt, true, {}).isEmpty());
    }

    void rememberForms_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("captured");
        QTest::addColumn<QStringList>("rows");
        const std::optional<QString> capture = QStringLiteral("  The captured text.  ");
        // A sentence after the command wins over the capture, and the linking word "that" is
        // dropped from it.
        QTest::newRow("command, with capture")
            << "remember that I prefer tea" << capture << QStringList {"remember:I prefer tea"};
        QTest::newRow("command, no capture")
            << "remember that I prefer tea" << std::optional<QString>() << QStringList {"remember:I prefer tea"};
        // The bare word, here in capitals and with spaces around it, saves the trimmed capture
        // instead.
        QTest::newRow("bare word takes the capture")
            << "  REMEMBER " << capture << QStringList {"remember:The captured text."};
        QTest::newRow("bare word without capture")
            << " Remember " << std::optional<QString>() << QStringList {"custom:Remember"};
        // The colon makes this a command rather than the bare word, so the capture isn't used.
        // With no sentence after it, it becomes an ordinary request, trimmed at the end.
        QTest::newRow("command word alone") << "remember:   " << capture << QStringList {"custom:remember:"};
    }

    void rememberForms()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, captured);
        QFETCH(QStringList, rows);
        QCOMPARE(describe(PaletteRows::rows(query, captured, false, {makeShorter, shorten})), rows);
    }

    void bareRememberClipsTheCaptureTo500Characters()
    {
        // The repeated word gives 1000 characters, twice the limit. The result may be one unit
        // longer than the 500 passed to clip().
        const QString captured = QStringLiteral("word ").repeated(200);
        const std::optional<QString> remembered = PaletteRows::rememberText(QStringLiteral("remember"), captured);
        QVERIFY(remembered);
        QCOMPARE(*remembered, MemoryStore::clip(captured, 500));
        QVERIFY(remembered->size() <= 501);
    }

    void shortTextCutsAt70Characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString seventy = QStringLiteral("a").repeated(70);
        QTest::newRow("70 stays whole") << seventy << seventy;
        // A cut text comes out at 69 characters: 68 kept and the ellipsis.
        QTest::newRow("71 is cut to 68 and …")
            << seventy + QStringLiteral("b") << QStringLiteral("a").repeated(68) + QStringLiteral("…");
        // 70 user-perceived characters of two code points each.
        const QString flags = QString::fromUtf8("\U0001F1EB\U0001F1F7").repeated(70);
        // Each flag takes four UTF-16 units, so size() is 280, yet the text counts as 70
        // characters and isn't cut.
        QTest::newRow("characters, not code units") << flags << flags;
        QTest::newRow("line breaks and outer blanks") << " \tone\ntwo\r\nthree \t"
                                                      << "one two three";
    }

    void shortTextCutsAt70Characters()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(PaletteRows::shortText(text), expected);
    }

    void choicesCompareByCaseAndPayload()
    {
        QCOMPARE(PaletteChoice::makeAction(shorten), PaletteChoice::makeAction(shorten));
        QVERIFY(PaletteChoice::makeAction(shorten) != PaletteChoice::makeAction(makeShorter));
        QVERIFY(PaletteChoice::makeCustom(QStringLiteral("x")) != PaletteChoice::makeRemember(QStringLiteral("x")));
        QCOMPARE(PaletteChoice::makeRemember(QStringLiteral("x")), PaletteChoice::makeRemember(QStringLiteral("x")));
    }
};

QTEST_MAIN(TestPaletteRows)
#include "test_palette_rows.moc"
