#include "model/PromptAssembly.h"
#include "model/WritingAction.h"
#include "platform/fake/FakeLanguageDetector.h"
#include "settings/providers/ConnectionTest.h"

#include <QTest>
#include <QWidget>

using namespace scrivlet;

Q_DECLARE_METATYPE(std::optional<scrivlet::LanguageGuess>)

// The one request "Test connection" sends, and the line its answer makes.
class ConnectionTestTest : public QObject
{
    Q_OBJECT

private:
    // The built-in fix action's instructions and example, as the test uses them (never the
    // user's copy of the action).
    static WritingAction builtInFix() { return WritingAction::builtIn(QStringLiteral("fix")).value(); }

    // The rules of the system text, one per bullet line after "Rules:".
    static QStringList rulesOf(const QString& system)
    {
        const qsizetype start = system.indexOf(QStringLiteral("\n\nRules:\n"));
        if (start < 0)
            return {};
        const QString rest = system.mid(start + 9);
        QStringList rules;
        for (const QString& line : rest.left(rest.indexOf(QStringLiteral("\n\n"))).split(u'\n'))
            rules.append(line);
        return rules;
    }

private slots:
    void theRequestIsTheFixActionsAsAGeneralEdit()
    {
        FakeLanguageDetector noLanguage;
        const GenerationRequest request = ConnectionTest::request(noLanguage);
        const QString sample = QStringLiteral("helo, this is a quick tset.");
        QCOMPARE(ConnectionTest::sampleText(), sample);
        const QString instructions = builtInFix().instructions.trimmed();
        QVERIFY(!instructions.isEmpty());

        // The parts in the assembly's order: opening (no app), task, the general edit's approach,
        // the rules, no memory, the sentence about the tags, the fix action's example.
        const QString& system = request.system;
        QVERIFY(system.startsWith(promptOpening(std::nullopt, false)));
        QList<qsizetype> positions {system.indexOf(QStringLiteral("Task: ") + instructions)};
        for (const QString& line : approachLines(PromptMode::GeneralEdit))
            positions.append(system.indexOf(line));
        positions.append(system.indexOf(QStringLiteral("\n\nRules:\n")));
        positions.append(system.indexOf(QStringLiteral("The text to edit is between <text> and </text>.")));
        const std::optional<PromptExample> example = builtInFix().promptExample();
        QVERIFY(example);
        positions.append(system.indexOf(QStringLiteral("Example:\n<text>\n") + example->input));
        for (qsizetype index = 0; index < positions.size(); ++index) {
            QVERIFY2(positions[index] > 0, qPrintable(QString::number(index)));
            if (index > 0)
                QVERIFY2(positions[index] > positions[index - 1], qPrintable(QString::number(index)));
        }
        QVERIFY(system.endsWith(example->output));
        // Not the proofreading approach a real fix gets.
        for (const QString& line : approachLines(PromptMode::Proofreading))
            if (!approachLines(PromptMode::GeneralEdit).contains(line))
                QVERIFY2(!system.contains(line), qPrintable(line));

        QCOMPARE(request.user, instructions + QStringLiteral("\n\n<text>\n") + sample + QStringLiteral("\n</text>"));
        QCOMPARE(request.temperature, 0.05);
        QCOMPARE(request.maxTokens, qint64(384));
    }

    // The language rule is always there, and always the second rule.
    void theLanguageRuleIsAlwaysTheSecondRule_data()
    {
        QTest::addColumn<std::optional<LanguageGuess>>("guess");
        QTest::addColumn<QString>("rule");
        QTest::newRow("no language named")
            << std::optional<LanguageGuess>() << "- Reply in the same language as the text. Never translate it.";
        QTest::newRow("German") << std::optional(LanguageGuess {QStringLiteral("de"), 0.99})
                                << "- The text is in German. Reply in German. Never translate it.";
    }
    void theLanguageRuleIsAlwaysTheSecondRule()
    {
        QFETCH(std::optional<LanguageGuess>, guess);
        QFETCH(QString, rule);
        FakeLanguageDetector detector;
        detector.answer = guess;
        const QStringList rules = rulesOf(ConnectionTest::request(detector).system);
        QCOMPARE(rules.size(), 5);
        QCOMPARE(rules[1], rule);
        QCOMPARE(rules.filter(QStringLiteral("Never translate it.")).size(), 1);
    }

    void theSuccessLineSaysHowLongAndWhat_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("line");
        QTest::newRow("1.234 s") << 1.234 << "Hello, this is a quick test."
                                 << "Replied in 1.2 s: “Hello, this is a quick test.”";
        QTest::newRow("12.6 s") << 12.6 << "Hello."
                                << "Replied in 13 s: “Hello.”";
        QTest::newRow("a reply of 28 characters, whole") << 0.4 << "Hello, this is a quick test!"
                                                         << "Replied in 0.4 s: “Hello, this is a quick test!”";
        QTest::newRow("a longer reply, cut at 40 characters, no ellipsis")
            << 2.0 << "Hello, this is a quick test of the connection to the provider."
            << "Replied in 2.0 s: “Hello, this is a quick test of the conne”";
        QTest::newRow("characters as the user sees them")
            << 2.0 << QString(QStringLiteral("👍🏽").repeated(45))
            << "Replied in 2.0 s: “" + QStringLiteral("👍🏽").repeated(40) + "”";
        QTest::newRow("cleaned first") << 1.0 << "  Hello.  \n"
                                       << "Replied in 1.0 s: “Hello.”";
    }
    void theSuccessLineSaysHowLongAndWhat()
    {
        QFETCH(double, seconds);
        QFETCH(QString, reply);
        QFETCH(QString, line);
        QCOMPARE(ConnectionTest::successText(seconds, reply), line);
    }

    // A success takes at most two lines, a failure at most three, at any width the row leaves.
    void theResultKeepsToItsLines_data()
    {
        QTest::addColumn<bool>("failure");
        QTest::addColumn<int>("maxLines");
        QTest::newRow("success") << false << 2;
        QTest::newRow("failure") << true << 3;
    }
    void theResultKeepsToItsLines()
    {
        QFETCH(bool, failure);
        QFETCH(int, maxLines);
        const QString text = failure
            ? QStringLiteral("Couldn’t reach the server at http://127.0.0.1:11434/v1. Check that "
                             "it runs and that the address is right, then try again.")
            : ConnectionTest::successText(0.1, QStringLiteral("Hello, this is a quick test."));
        ConnectionTestResult result;
        failure ? result.showFailure(text) : result.showSuccess(text);
        QVERIFY(!result.isHidden());
        QCOMPARE(result.accessibleName(), text);
        for (int width = 90; width <= 600; width += 7) {
            result.resize(width, result.heightForWidth(width));
            const QStringList lines = result.shownLines();
            QVERIFY2(!lines.isEmpty() && lines.size() <= maxLines, qPrintable(QString::number(width)));
            // "0.1 s" is never split over two lines.
            for (qsizetype index = 0; index + 1 < lines.size(); ++index)
                QVERIFY2(!(lines[index].endsWith(QStringLiteral("0.1")) && lines[index + 1].startsWith(u's')),
                    qPrintable(lines.join(u'|')));
        }
        result.resize(2000, result.heightForWidth(2000));
        QCOMPARE(result.shownLines().size(), 1);
        result.clear();
        QVERIFY(result.isHidden());
    }
};

QTEST_MAIN(ConnectionTestTest)
#include "test_connection_test.moc"
