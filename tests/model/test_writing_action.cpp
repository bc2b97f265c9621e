/*
 * Pins down the table of built-in writing actions, the texts derived from an action, and its JSON
 * form. The display, sample, JSON and equality cases start from a valid action, a copied built-in
 * or the JSON of an own action, and change just what they are about, so a failure points at that
 * change. Reading refuses missing required fields and values of the wrong type, but accepts absent
 * or null optional fields and unknown keys.
 */
#include "model/WritingAction.h"

#include <QTest>

using namespace scrivlet;

namespace {

// Holds nine fields and none of the three optional ones (shortcut, engine, targetLanguage). Tests
// count on both: the written form must have nine keys again, and a strict reading case must fail
// because of the one key it touches.
OrderedJson ownActionJson()
{
    return OrderedJson::parse(R"({
        "id": "7C1D8C4E-2B7A-4F0E-9D55-0E4B8A3C6F21", "name": "Reply politely", "detail": "Your own action.",
        "symbol": "wand.and.stars", "colorHex": "47AED8",
        "instructions": "Rewrite the text as a short, polite reply. Keep the meaning.",
        "isBuiltIn": false, "isEnabled": true, "creativity": 0.3
    })");
}

} // namespace

class TestWritingAction : public QObject
{
    Q_OBJECT

private slots:
    void builtInTable()
    {
        const QList<WritingAction>& actions = WritingAction::builtIns();
        QStringList ids;
        for (const WritingAction& action : actions) {
            ids.append(action.id);
            QVERIFY(action.isBuiltIn);
            QVERIFY(action.isEnabled);
            QCOMPARE(action.engine, std::nullopt);
            QVERIFY(action.shortcut);
            QCOMPARE(action.shortcut->modifierMask, 0x1800u);
        }
        // Compares the order as well as the content. The checks by position below rely on it: 5 is
        // translate, 7 summarize and 8 prompt.
        QCOMPARE(ids,
            (QStringList {
                "fix", "clearer", "shorter", "friendlier", "formal", "translate", "bullets", "summarize", "prompt"}));
        const WritingAction& fix = actions.first();
        QCOMPARE(fix.name, QStringLiteral("Fix spelling & grammar"));
        QCOMPARE(fix.shortcut, std::optional(KeyCombo {5, 0x1800, "G"}));
        QCOMPARE(fix.creativity, 0.1);
        QVERIFY(fix.instructions.startsWith(QStringLiteral("Correct every spelling")));
        QVERIFY(fix.instructions.contains(QStringLiteral("(their/there/they’re, its/it’s, your/you’re)")));
        const WritingAction& translate = actions[5];
        QCOMPARE(translate.targetLanguage, std::optional<QString>("Spanish"));
        QCOMPARE(translate.shortcut, std::optional(KeyCombo {17, 0x1800, "T"}));
        QCOMPARE(actions[7].shortcut, std::optional(KeyCombo {46, 0x1800, "M"}));
        QCOMPARE(actions[8].shortcut, std::optional(KeyCombo {34, 0x1800, "I"}));
        QCOMPARE(actions[8].colorHex, QStringLiteral("D4A72C"));
    }

    void builtInLookupIsExact()
    {
        QCOMPARE(WritingAction::builtIn("fix"), std::optional(WritingAction::builtIns().first()));
        QCOMPARE(WritingAction::builtIn("Fix"), std::nullopt);
        QCOMPARE(WritingAction::builtIn("reply"), std::nullopt);
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<QString>("shown");
        const QString placeholder = QStringLiteral("Translate into {language}.");
        // The language is added only when three things hold: the id is translate, the instructions
        // still contain {language}, and the language is not blank. The later rows break one of
        // them at a time, except that surrounding spaces are merely trimmed, so " Esperanto "
        // gives Translate to Esperanto.
        QTest::newRow("built-in translate")
            << "translate" << placeholder << std::optional<QString>("Spanish") << "Translate to Spanish";
        QTest::newRow("no language") << "translate" << placeholder << std::optional<QString>() << "Translate";
        QTest::newRow("emptied language") << "translate" << placeholder << std::optional<QString>("") << "Translate";
        QTest::newRow("blank language") << "translate" << placeholder << std::optional<QString>(" \n") << "Translate";
        QTest::newRow("language with spaces")
            << "translate" << placeholder << std::optional<QString>(" Esperanto ") << "Translate to Esperanto";
        QTest::newRow("placeholder dropped")
            << "translate"
            << "Translate into French." << std::optional<QString>("French") << "Translate";
        // Language and placeholder are both there, but the id is not the built-in one, so the
        // plain name is shown.
        QTest::newRow("own action") << "7C1D8C4E" << placeholder << std::optional<QString>("German") << "Translate";
    }

    void displayName()
    {
        QFETCH(QString, id);
        QFETCH(QString, instructions);
        QFETCH(std::optional<QString>, language);
        QFETCH(QString, shown);
        WritingAction action = *WritingAction::builtIn("translate");
        action.id = id;
        action.instructions = instructions;
        action.targetLanguage = language;
        QCOMPARE(action.displayName(), shown);
    }

    void samplesAndExamples()
    {
        // One action is reused and only its id changes, which shows that samples and examples are
        // looked up by id, not by name or instructions.
        WritingAction action = *WritingAction::builtIn("formal");
        QCOMPARE(action.sampleText(), QStringLiteral("hey, cant make it, sorry"));
        QCOMPARE(action.promptExample(), std::nullopt);
        action.id = "summarize";
        QVERIFY(action.sampleText().startsWith(
            QStringLiteral("Thanks everyone for joining today. We looked at last quarter’s")));
        QVERIFY(action.promptExample());
        QCOMPARE(action.promptExample()->output.left(22), QStringLiteral("The beta moves from Ma"));
        action.id = "fix";
        QCOMPARE(action.promptExample(),
            std::optional(PromptExample {"i think its going to rain tmrw, their saying so on the the news",
                "I think it’s going to rain tomorrow; they’re saying so on the news."}));
        // An id outside the table falls back to a general sample text and has no example.
        action.id = "7C1D8C4E-2B7A-4F0E-9D55-0E4B8A3C6F21";
        QCOMPARE(action.sampleText(), QStringLiteral("Thanks for the invite, but I can’t make it this week."));
        QCOMPARE(action.promptExample(), std::nullopt);
    }

    void optionalFieldsAbsentOrNull()
    {
        OrderedJson json = ownActionJson();
        const auto read = WritingAction::fromJson(json);
        QVERIFY(read);
        QCOMPARE(read->shortcut, std::nullopt);
        QCOMPARE(read->engine, std::nullopt);
        QCOMPARE(read->targetLanguage, std::nullopt);
        const OrderedJson written = read->toJson();
        // Unset optional fields are left out when writing, not written as null, so the object
        // keeps its nine keys.
        QVERIFY(!written.contains("shortcut") && !written.contains("engine") && !written.contains("targetLanguage"));
        QCOMPARE(written.size(), 9u);

        // Null counts as absent, and the unknown key is skipped, so the result equals the first
        // reading.
        json["shortcut"] = nullptr;
        json["engine"] = nullptr;
        json["targetLanguage"] = nullptr;
        json["later"] = "ignored";
        QCOMPARE(WritingAction::fromJson(json), read);
    }

    void everyFieldRoundTrips()
    {
        WritingAction action = *WritingAction::builtIn("translate");
        action.engine = EngineChoice::provider("anthropic", "claude");
        action.isEnabled = false;
        action.creativity = 0.65;
        // Goes through text and not just through the JSON object, so that writing and parsing
        // numbers is covered too: 0.65 must come back as the same double.
        const auto read = WritingAction::fromJson(OrderedJson::parse(action.toJson().dump()));
        QVERIFY(read);
        QCOMPARE(*read, action);
        // Equal actions must hash alike, or a QSet or QHash could keep both.
        QCOMPARE(qHash(*read), qHash(action));
        // Creativity 1 may be stored as a whole number.
        OrderedJson whole = action.toJson();
        whole["creativity"] = 1;
        QCOMPARE(WritingAction::fromJson(whole)->creativity, 1.0);
    }

    // Each row spoils one key of an otherwise valid action, and fromJson() must then give nothing
    // rather than fill in a default.
    void strictReading_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text; empty removes the key
        QTest::newRow("no creativity") << "creativity"
                                       << "";
        QTest::newRow("no id") << "id"
                               << "";
        QTest::newRow("no isBuiltIn") << "isBuiltIn"
                                      << "";
        QTest::newRow("isEnabled as text") << "isEnabled"
                                           << R"("true")";
        QTest::newRow("creativity as text") << "creativity"
                                            << R"("0.3")";
        QTest::newRow("name null") << "name"
                                   << "null";
        // An optional field may be absent or null, but a value of the wrong type still rejects the
        // whole action.
        QTest::newRow("language as number") << "targetLanguage"
                                            << "3";
        QTest::newRow("shortcut without label") << "shortcut"
                                                << R"({"keyCode":5,"carbonModifiers":6144})";
        // An engine object names its case by its key, so two keys leave the choice open and are
        // refused.
        QTest::newRow("engine with two cases") << "engine"
                                               << R"({"apple":{},"local":{"modelID":"m"}})";
    }

    void strictReading()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        OrderedJson json = ownActionJson();
        if (value.isEmpty())
            json.erase(key.toStdString());
        else
            json[key.toStdString()] = OrderedJson::parse(value.toStdString());
        QVERIFY(!WritingAction::fromJson(json));
    }

    void equalityCoversEveryField()
    {
        const WritingAction fix = *WritingAction::builtIn("fix");
        WritingAction other = fix;
        other.creativity = 0.2;
        QVERIFY(other != fix);
        other = fix;
        // Reaches one level down: the nested KeyCombo differs only in its label, g against G.
        other.shortcut->keyLabel = "g";
        QVERIFY(other != fix);
        other = fix;
        // An optional holding an empty string is not the same as an empty optional, so the actions
        // differ although neither names a language.
        other.targetLanguage = QString();
        QVERIFY(other != fix);
    }
};

QTEST_GUILESS_MAIN(TestWritingAction)
#include "test_writing_action.moc"
