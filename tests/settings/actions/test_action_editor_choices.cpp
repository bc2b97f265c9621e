// The action editor's fixed choices and the texts that follow from an action's fields.

#include "core/UserDefaults.h"
#include "engines/LocalModelStore.h"
#include "model/Preferences.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeApplicationDirectory.h"
#include "platform/fake/FakeClock.h"
#include "settings/actions/ActionEditorChoices.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::ActionEditorChoices;

// Most tests call the editor's free functions with plain values; only the default model's label
// needs a whole application state, built on temporary files.
class TestActionEditorChoices : public QObject
{
    Q_OBJECT

private slots:
    // The sizes with the first and last entries catch an entry added, lost or moved at either end.
    // A change to these lists has to be made here as well.
    void tables()
    {
        QCOMPARE(symbols().size(), 26);
        QCOMPARE(symbols().first(), QStringLiteral("wand.and.stars"));
        QCOMPARE(symbols().last(), QStringLiteral("text.line.first.and.arrowtriangle.forward"));
        QCOMPARE(colors().size(), 11);
        QCOMPARE(colors().first(), QStringLiteral("4F8FF0"));
        QCOMPARE(colors().last(), QStringLiteral("D4A72C"));
        QCOMPARE(languages().size(), 35);
        QCOMPARE(languages().at(2), QStringLiteral("Chinese (Simplified)"));
        QCOMPARE(languages().last(), QStringLiteral("Vietnamese"));
        // Every built-in action's picture and colour are among the choices.
        for (const WritingAction& action : WritingAction::builtIns()) {
            // The message names the symbol or colour that is missing, since the loop alone would
            // not tell which action failed.
            QVERIFY2(symbols().contains(action.symbol), qPrintable(action.symbol));
            QVERIFY2(colors().contains(action.colorHex), qPrintable(action.colorHex));
        }
    }

    // Screen readers name each icon in words, never by its symbol's id.
    void iconsHaveSpokenNames()
    {
        // A set keeps equal names once, so two icons sharing a name would leave 25 names for 26
        // symbols and fail the size check below.
        QSet<QString> names;
        for (const QString& symbol : symbols()) {
            const QString name = symbolName(symbol);
            // Symbol ids such as "wand.and.stars" contain dots, so an id handed back as its own
            // name fails here.
            QVERIFY2(!name.isEmpty() && !name.contains(u'.') && name != symbol, qPrintable(symbol));
            names.insert(name);
        }
        QCOMPARE(names.size(), symbols().size());
        QCOMPARE(symbolName(QStringLiteral("wand.and.stars")), QStringLiteral("Magic wand"));
    }

    // The rows sit on both sides of each limit: a limit belongs to the caption above it, so 0.249
    // is still precise and 0.25 already balanced, 0.599 still balanced and 0.6 already creative.
    void creativityCaptions_data()
    {
        QTest::addColumn<double>("creativity");
        QTest::addColumn<QString>("caption");
        const QString precise = QStringLiteral("Precise: sticks closely to your words.");
        const QString balanced = QStringLiteral("Balanced.");
        const QString creative = QStringLiteral("Creative: freer rewrites.");
        QTest::newRow("0") << 0.0 << precise;
        QTest::newRow("0.249") << 0.249 << precise;
        QTest::newRow("0.25") << 0.25 << balanced;
        QTest::newRow("0.599") << 0.599 << balanced;
        QTest::newRow("0.6") << 0.6 << creative;
        QTest::newRow("1") << 1.0 << creative;
    }

    void creativityCaptions()
    {
        QFETCH(double, creativity);
        QFETCH(QString, caption);
        QCOMPARE(creativityCaption(creativity), caption);
    }

    void instructionCaptions()
    {
        // The placeholder is matched by case: {language} brings the hint about the language, while
        // {Language} is ordinary text and gets the general example.
        QCOMPARE(instructionsCaption(QStringLiteral("Translate into {language}.")),
            QStringLiteral("Tell the model what to do with the selected text. {language} becomes the language below."));
        QCOMPARE(instructionsCaption(QStringLiteral("Translate into {Language}.")),
            QStringLiteral("Tell the model what to do with the selected text, like “Rewrite it as a polite reply.”"));
    }

    void pickedLanguages_data()
    {
        // An optional column lets the rows tell an action with no target language from one whose
        // target is empty; both must show "Other".
        QTest::addColumn<std::optional<QString>>("target");
        QTest::addColumn<QString>("picked");
        QTest::newRow("listed") << std::optional<QString>("French") << "French";
        QTest::newRow("none") << std::optional<QString>() << "Other";
        QTest::newRow("empty") << std::optional<QString>("") << "Other";
        QTest::newRow("unlisted") << std::optional<QString>("Esperanto") << "Other";
        // "French" is in the list but "french" is not, so the lower-case name is treated like a
        // language the user typed.
        QTest::newRow("listed names match exactly") << std::optional<QString>("french") << "Other";
    }

    void pickedLanguages()
    {
        QFETCH(std::optional<QString>, target);
        QFETCH(QString, picked);
        QCOMPARE(pickedLanguage(target), picked);
    }

    void otherTakesTheTypedLanguage()
    {
        // With nothing typed yet, "Other" needs a language to start from. Esperanto is not in the
        // list, so pickedLanguage() keeps answering "Other" for it, as the table above checks; a
        // listed name would switch the choice away.
        QCOMPARE(otherLanguageChoice(QString()), QStringLiteral("Esperanto"));
        QCOMPARE(otherLanguageChoice(QStringLiteral("Klingon")), QStringLiteral("Klingon"));
    }

    // Follows the label through three states: no default model chosen, one whose file is there,
    // and one chosen by an id that has no model here.
    void defaultModelNamesOnlyAUsableModel()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath("defaults.json"));
        FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(14, 0)));
        FakeAccessibility accessibility;
        FakeApplicationDirectory applications;
        // The stores get files inside the temporary folder, so the user's own settings and models
        // are neither read nor changed.
        AppStateLocations locations = testing::appStateLocationsIn(QDir(folder.path()));
        locations.applications = &applications;
        AppState state(defaults, locations, clock, accessibility);
        QCOMPARE(defaultModelLabel(state), QStringLiteral("Default model"));

        const QString path = folder.filePath("Tiny Helper Instruct.gguf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These four bytes are the mark a GGUF file begins with, and here they are enough for the
        // model to be added.
        file.write("GGUF");
        // QFile buffers its writes; closing puts the bytes on disk before the store looks at the
        // file.
        file.close();
        const std::optional<LocalModelInfo> model = state.models().addCustomModel(path);
        // Stops the test before the empty optional would be dereferenced if the file was refused.
        QVERIFY(model);
        state.prefs().setDefaultEngine(EngineChoice::local(model->id));
        // The label shortens the file's name: "Tiny Helper Instruct.gguf" loses its extension and
        // the word "Instruct".
        QCOMPARE(defaultModelLabel(state), QStringLiteral("Default model (Tiny Helper)"));

        // The preference accepts an id without a model behind it, so the label has to check that
        // the model can be used and otherwise leave the name out.
        state.prefs().setDefaultEngine(EngineChoice::local(QStringLiteral("qwen3-4b-instruct-2507"))); // not here
        QCOMPARE(defaultModelLabel(state), QStringLiteral("Default model"));
    }
};

QTEST_MAIN(TestActionEditorChoices)
#include "test_action_editor_choices.moc"
