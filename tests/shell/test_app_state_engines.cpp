/*
 * Checks how AppState turns an EngineChoice into something to show or to run: its description,
 * whether it is usable, the fallback from a writing action's engine to the default one, the list
 * of engines that can run, and the engine object itself. Each test opens a state through a fixture
 * of its own, fills the model store, the provider store or the preferences, and then compares the
 * state's answer. Catalog models are installed in the fixture before the open() whose state is
 * asked about them. The preload test also looks at LlamaRuntime::shared(), which belongs to the
 * process and not to a fixture, so it relies on no earlier test having loaded a model.
 */
#include "support/AppStateFixture.h"

#include "engines/LlamaEngine.h"
#include "engines/LlamaRuntime.h"
#include "engines/LocalModelCatalog.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "model/WritingAction.h"
#include "support/TestModels.h"

#include <QDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// No test here installs this model, so it serves as the one that is known to the catalog but not
// downloaded; llamaID below is the one that gets installed.
const QString qwenID = QStringLiteral("qwen3-4b-instruct-2507");
const QString llamaID = QStringLiteral("llama-3.2-3b-instruct");

} // namespace

class AppStateEnginesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this first and then runs describesLocalModels() once for each row, with the
    // row's values read back by QFETCH under the column names.
    void describesLocalModels_data()
    {
        QTest::addColumn<QString>("fileName"); // a model added from disk; empty: the catalog id below
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("letter");
        // Compared just for an id the store does not know. For a known model the test takes the
        // colour from the model itself, which is why those rows leave this empty.
        QTest::addColumn<QString>("colorHex");
        // Nothing is installed in this row, so a catalog model has to be described by its proper
        // name before it is downloaded. The short name drops " Instruct".
        QTest::newRow("catalog model") << "" << qwenID << "Qwen3 4B Instruct"
                                       << "Qwen3 4B"
                                       << "Q"
                                       << "";
        // The id is made when the file is added, so the row leaves it empty. The name is the file
        // name without ".gguf", and the short name also loses " it": "Gemma 3 4B it" gives "Gemma
        // 3 4B".
        QTest::newRow("a name ending in \" it\"") << "Gemma 3 4B it.gguf"
                                                  << ""
                                                  << "Gemma 3 4B it"
                                                  << "Gemma 3 4B"
                                                  << "G"
                                                  << "";
        // Pins that " it" is taken out as plain text and not as a whole word: "Tiny item" without
        // " it" is "Tiny" followed by "em", so "Tinyem". The full name keeps its text.
        QTest::newRow("\" it\" starting a word goes too") << "Tiny item.gguf"
                                                          << ""
                                                          << "Tiny item"
                                                          << "Tinyem"
                                                          << "T"
                                                          << "";
        // An id that is in neither the catalog nor the added models still gets a complete
        // description, with a general name, the first letter of that name and a fixed colour, so a
        // choice that outlives its model can be shown.
        QTest::newRow("unknown id") << ""
                                    << "gone-model"
                                    << "A local model"
                                    << "A local model"
                                    << "A"
                                    << "3FB38A";
    }

    void describesLocalModels()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        QFETCH(QString, letter);
        QFETCH(QString, colorHex);

        AppStateFixture fixture;
        AppState& state = fixture.open();
        if (!fileName.isEmpty())
            id = state.models().addCustomModel(fixture.modelFile(fileName)).value().id;
        const EngineDescription description = state.describe(EngineChoice::local(id));
        QCOMPARE(description.name, name);
        QCOMPARE(description.shortName, shortName);
        QCOMPARE(description.letter, letter);
        // Empty for the row with the unknown id, which is what makes the next comparison fall back
        // to the colour of the row.
        const std::optional<LocalModelInfo> model = state.models().model(id);
        QCOMPARE(description.colorHex, model ? model->colorHex : colorHex);
        QCOMPARE(description.place, QStringLiteral("On this computer"));
        QCOMPARE(description.destination, QStringLiteral("this computer"));
        QCOMPARE(description.kind, EngineDescription::Kind::Local);
        QCOMPARE(description.logo, std::nullopt);
        QCOMPARE(description.engineLabel(), shortName + QStringLiteral(" on this computer"));
    }

    // The short name is the last piece of the model id between slashes, shortened when it is long,
    // and the label joins it to the place with "via" for a cloud service or "on" for a server of
    // the user's own.
    void describesProviderModels_data()
    {
        QTest::addColumn<QString>("providerID");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("engineLabel");
        QTest::newRow("last piece of 28 characters, kept whole") << "together"
                                                                 << "meta-llama/Llama-3.3-70B-Instruct-Turbo"
                                                                 << "meta-llama/Llama-3.3-70B-Instruct-Turbo"
                                                                 << "Llama-3.3-70B-Instruct-Turbo"
                                                                 << "Llama-3.3-70B-Instruct-Turbo via Together AI";
        // One character over the limit: "Qwen3-235B-A22B-Instruct-2507" has 29, so the first 26
        // are kept and an ellipsis is added, 27 in total. The full name is not cut.
        QTest::newRow("last piece of 29 characters, cut") << "huggingface"
                                                          << "Qwen/Qwen3-235B-A22B-Instruct-2507"
                                                          << "Qwen/Qwen3-235B-A22B-Instruct-2507"
                                                          << "Qwen3-235B-A22B-Instruct-2…"
                                                          << "Qwen3-235B-A22B-Instruct-2… via Hugging Face";
        // Splitting "//" leaves no piece with text in it, so the whole id is used as the short
        // name instead of an empty one.
        QTest::newRow("only slashes") << "openai"
                                      << "//"
                                      << "//"
                                      << "//"
                                      << "// via OpenAI";
        // An empty model in the choice means the model configured for the provider, which the test
        // sets to gpt-4.1 with this display name.
        QTest::newRow("the configured model, by its display name") << "openai"
                                                                   << ""
                                                                   << "GPT-4.1 for work"
                                                                   << "GPT-4.1 for work"
                                                                   << "GPT-4.1 for work via OpenAI";
        // The display name belongs to the configured model gpt-4.1. A choice that names gpt-4o
        // must not borrow it and is shown by its own id.
        QTest::newRow("another model than the configured one") << "openai"
                                                               << "gpt-4o"
                                                               << "gpt-4o"
                                                               << "gpt-4o"
                                                               << "gpt-4o via OpenAI";
        QTest::newRow("a local server of the catalog") << "ollama"
                                                       << "qwen3:4b"
                                                       << "qwen3:4b"
                                                       << "qwen3:4b"
                                                       << "qwen3:4b on Your Ollama server";
    }

    void describesProviderModels()
    {
        QFETCH(QString, providerID);
        QFETCH(QString, model);
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        QFETCH(QString, engineLabel);

        AppStateFixture fixture;
        AppState& state = fixture.open();
        // Done for every row, though just the openai rows depend on it. It has to come before
        // describe(), which looks up the configured model and its display name.
        state.providers().update({.id = QStringLiteral("openai"),
            .model = QStringLiteral("gpt-4.1"),
            .modelName = QStringLiteral("GPT-4.1 for work")});

        const EngineDescription description = state.describe(EngineChoice::provider(providerID, model));
        // Colour, letter and logo are expected to be those of the provider's definition, so the
        // test need not repeat the catalog's values. The destination also depends on the
        // configuration, since hostLabel() takes it.
        const ProviderDefinition definition = state.providers().definition(providerID).value();
        QCOMPARE(description.name, name);
        QCOMPARE(description.shortName, shortName);
        QCOMPARE(description.engineLabel(), engineLabel);
        QCOMPARE(description.colorHex, definition.colorHex);
        QCOMPARE(description.letter, definition.letter);
        QCOMPARE(description.logo, definition.logo);
        QCOMPARE(description.destination, definition.hostLabel(state.providers().config(providerID)));
    }

    void describesAUserAddedServerOnThisComputerAsSelfHosted()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        const QString id = AppStateFixture::addCustomProvider(
            state, QStringLiteral("http://localhost:8080/v1"), QStringLiteral("mine"));
        // With no model in the choice the configured one is meant, so the label further down
        // begins with the "mine" given above.
        const EngineDescription description = state.describe(EngineChoice::provider(id, QString()));
        QCOMPARE(description.kind, EngineDescription::Kind::SelfHosted);
        QCOMPARE(description.place, QStringLiteral("Your Custom API server"));
        QCOMPARE(description.destination, QStringLiteral("localhost:8080"));
        QCOMPARE(description.engineLabel(), QStringLiteral("mine on Your Custom API server"));
        QCOMPARE(description.letter, QStringLiteral("+"));
        QCOMPARE(description.colorHex, QStringLiteral("9AA6B2"));
        QCOMPARE(description.logo, std::nullopt);
    }

    void describesAnUnknownProvider()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        // No definition exists for this id, so the model text of the choice is all there is to
        // show: the name keeps "some/model" and the short name takes the piece after the slash.
        // The other values are general ones, and the kind falls back to Cloud.
        const EngineDescription description = state.describe(EngineChoice::provider("gone", "some/model"));
        QCOMPARE(description.name, QStringLiteral("some/model"));
        QCOMPARE(description.shortName, QStringLiteral("model"));
        QCOMPARE(description.kind, EngineDescription::Kind::Cloud);
        QCOMPARE(description.place, QStringLiteral("Provider"));
        QCOMPARE(description.destination, QStringLiteral("Provider"));
        QCOMPARE(description.colorHex, QStringLiteral("9AA6B2"));
        QCOMPARE(description.letter, QStringLiteral("+"));
    }

    void resolvesAnActionToAUsableEngine()
    {
        AppStateFixture fixture;
        fixture.installCatalogModel(llamaID);
        AppState& state = fixture.open();
        WritingAction action = WritingAction::builtIn(QStringLiteral("fix")).value();
        action.engine = EngineChoice::local(qwenID); // not downloaded (deleted)

        // The installed Llama model is not picked here: resolvedEngine() looks at the action's
        // engine and then at the default, and does not go on to search for some other engine that
        // would work.
        QCOMPARE(state.resolvedEngine(&action), std::nullopt);
        QCOMPARE(state.resolvedEngine(nullptr), std::nullopt);

        state.prefs().setDefaultEngine(EngineChoice::local(llamaID));
        // The action's own engine is not downloaded, so the default takes its place. Without an
        // action the default is the sole candidate.
        QCOMPARE(state.resolvedEngine(&action), EngineChoice::local(llamaID));
        QCOMPARE(state.resolvedEngine(nullptr), EngineChoice::local(llamaID));

        action.engine = EngineChoice::local(llamaID);
        state.prefs().setDefaultEngine(EngineChoice::local(qwenID));
        // The roles are swapped: the action's engine is usable and the default is not. The
        // action's engine wins, and the unusable default does no harm.
        QCOMPARE(state.resolvedEngine(&action), EngineChoice::local(llamaID));
    }

    void listsTheEnginesThatCanRun()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        QCOMPARE(state.availableEngines(), QList<EngineChoice> {});

        // The model is put in place between two opens, and the test goes on with the state of the
        // second one.
        fixture.installCatalogModel(llamaID);
        AppState& reopened = fixture.open();
        const QString custom = reopened.models().addCustomModel(fixture.modelFile("Mine.gguf")).value().id;
        const QString server = AppStateFixture::addCustomProvider(reopened, "http://127.0.0.1:9/v1", "mine");
        QCOMPARE(reopened.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")), std::nullopt);
        // The order is part of the check: local models come before providers, and within each
        // group the catalog's entries come before the user's. The added server is listed without a
        // key having been set for it, while openai needed one. Provider choices carry an empty
        // model, meaning the configured one.
        QCOMPARE(reopened.availableEngines(),
            (QList<EngineChoice> {EngineChoice::local(llamaID), EngineChoice::local(custom),
                EngineChoice::provider(QStringLiteral("openai"), QString()),
                EngineChoice::provider(server, QString())}));
    }

    void aReadyProviderIsUsableWithAnyModel()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        QVERIFY(!state.isUsable(EngineChoice::provider("openai", "gpt-4.1")));
        QCOMPARE(state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")), std::nullopt);
        // Once the key is stored the model name is not checked, so even a name that does not exist
        // counts as usable; so does an empty one.
        QVERIFY(state.isUsable(EngineChoice::provider("openai", "no-such-model")));
        QVERIFY(state.isUsable(EngineChoice::provider("openai", "")));
        QVERIFY(!state.isUsable(EngineChoice::provider("gone", "gpt-4.1")));
        // The on-device choice counts as not usable although makesEngines() gets an engine for it.
        // A successful makeEngine() therefore does not imply isUsable().
        QVERIFY(!state.isUsable(EngineChoice::onDevice()));
    }

    void makesEngines()
    {
        AppStateFixture fixture;
        fixture.installCatalogModel(llamaID);
        AppState& state = fixture.open();

        auto made = state.makeEngine(EngineChoice::local(llamaID));
        QVERIFY(made);
        // This pointer is borrowed from the result held in `made`, which must stay alive as long
        // as it is used. The cast yields null if another kind of engine was made.
        const auto* llama = dynamic_cast<const LlamaEngine*>(made.value().get());
        QVERIFY(llama);
        QCOMPARE(llama->name(), QStringLiteral("Llama 3.2 3B Instruct"));
        QCOMPARE(llama->path(), state.models().path(llamaID).value());

        const auto notDownloaded = state.makeEngine(EngineChoice::local(qwenID));
        QVERIFY(!notDownloaded);
        // The error carries the catalog's name for the model, so the message can say what to
        // download. An id that is not in the catalog, as below, is called "This model" there.
        QCOMPARE(notDownloaded.error(), EngineError::modelNotDownloaded(QStringLiteral("Qwen3 4B Instruct")));

        const auto unknown = state.makeEngine(EngineChoice::local(QStringLiteral("gone-model")));
        QVERIFY(!unknown);
        QCOMPARE(unknown.error(), EngineError::modelNotDownloaded(QStringLiteral("This model")));

        // The provider store's own failure comes through unchanged.
        const auto provider = state.makeEngine(EngineChoice::provider(QStringLiteral("openai"), QString()));
        QVERIFY(!provider);
        QCOMPARE(provider.error(), state.providers().makeEngine(QStringLiteral("openai")).error());
        QCOMPARE(provider.error().kind, EngineError::Kind::MissingKey);

        QVERIFY(state.makeEngine(EngineChoice::onDevice()));
    }

    void preloadsTheDefaultLocalModel()
    {
        runOnProcessors(3);
        AppStateFixture fixture;
        AppState& state = fixture.open();
        // A file that is no model: the load fails, quietly.
        const QString broken = state.models().addCustomModel(fixture.modelFile("Broken.gguf")).value().id;
        state.prefs().setDefaultEngine(EngineChoice::local(broken));
        state.preloadModel();
        // A load that fails leaves nothing to wait for, so the test gives it a fixed time and then
        // checks that no model is loaded.
        QTest::qWait(300);
        QCOMPARE(LlamaRuntime::shared().loadedPath(), std::nullopt);

        // The same state now gets a real model, which also shows that the failed load before does
        // not block a later one.
        const LocalModelInfo model = state.models().addCustomModel(sharedTestModel()).value();
        state.prefs().setDefaultEngine(EngineChoice::local(model.id));
        state.preloadModel();
        // preloadModel() does not wait for the load, so the path is polled for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(LlamaRuntime::shared().loadedPath(), state.models().path(model.id), 10000);
    }
};

// The class is defined in a .cpp file, so the moc output has to be included below it; without that
// the code behind Q_OBJECT would be undefined when linking.
QTEST_MAIN(AppStateEnginesTest)
#include "test_app_state_engines.moc"
