/*
 * Checks that reconcileEngines brings the stored engine choices, both the default and the one each
 * action may carry, into line with the models that are really on disk. Each test opens an AppState
 * through the fixture, writes a situation into its stores, calls reconcileEngines once and reads
 * the stores back. The last test also follows LlamaRuntime::shared(), which loads in the
 * background and is one object for the whole process. A test that loads a model therefore has to
 * unload it and wait for that before it ends.
 */
#include "support/AppStateFixture.h"

#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "shell/EngineReconciliation.h"
#include "support/TestModels.h"

#include <QCoroTask>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;

// Lets the optional be stored in a QtTest data column and fetched again by QFETCH.
Q_DECLARE_METATYPE(std::optional<EngineChoice>)

namespace {

// A catalog model that is never downloaded here.
const EngineChoice missingModel = EngineChoice::local(QStringLiteral("qwen3-4b-instruct-2507"));
// A catalog model whose file is put in place as a finished download.
const EngineChoice catalogModel = EngineChoice::local(QStringLiteral("llama-3.2-3b-instruct"));
const EngineChoice openAI = EngineChoice::provider(QStringLiteral("openai"), QString());

} // namespace

class EngineReconciliationTest : public QObject
{
    Q_OBJECT

private slots:
    void theDefaultFollowsTheModelsThatAreLeft_data()
    {
        QTest::addColumn<std::optional<EngineChoice>>("before");
        QTest::addColumn<bool>("withProvider");
        QTest::addColumn<std::optional<EngineChoice>>("after");

        QTest::newRow("missing model, nothing else")
            << std::optional(missingModel) << false << std::optional<EngineChoice>();
        // The key set in the test makes the provider ready, so the default moves from the missing
        // model to openAI instead of becoming empty.
        QTest::newRow("missing model, a ready provider")
            << std::optional(missingModel) << true << std::optional(openAI);
        // Only a missing local model is replaced here: a provider choice without a key is kept for
        // the user to complete.
        QTest::newRow("a provider that is not ready stays") << std::optional(openAI) << false << std::optional(openAI);
        // A ready provider alone does not fill an empty default. Compare the last test, where a
        // model that is present does.
        QTest::newRow("none stays none") << std::optional<EngineChoice>() << true << std::optional<EngineChoice>();
    }
    void theDefaultFollowsTheModelsThatAreLeft()
    {
        QFETCH(std::optional<EngineChoice>, before);
        QFETCH(bool, withProvider);
        QFETCH(std::optional<EngineChoice>, after);
        AppStateFixture fixture;
        AppState& state = fixture.open();
        // The key has to be stored before reconcileEngines runs, since readiness is judged then;
        // nullopt is the result without an error.
        if (withProvider)
            QCOMPARE(state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")), std::nullopt);
        state.prefs().setDefaultEngine(before);

        reconcileEngines(state);
        QCOMPARE(state.prefs().defaultEngine(), after);
        // Repairing the choice must not bring any model into memory in these rows.
        QCOMPARE(LlamaRuntime::shared().loadedPath(), std::nullopt);
    }

    void actionsLoseAModelThatIsNotDownloadedInOneSave()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        // The file really exists, so this id is the one local choice that must survive.
        const QString kept = state.models().addCustomModel(fixture.modelFile(QStringLiteral("Kept.gguf"))).value().id;
        state.prefs().setDefaultEngine(EngineChoice::local(kept));
        QList<WritingAction> actions = state.actions().actions();
        actions[0].engine = missingModel;
        actions[1].engine = missingModel;
        actions[2].engine = EngineChoice::local(kept);
        actions[3].engine = openAI;
        state.actions().setActions(actions);
        int notices = 0;
        // Attached after the setup has been saved, so the count covers only what reconcileEngines
        // does. Two actions lose their model, yet one notice is expected, because the list is
        // changed and saved as a whole.
        state.actions().onChange = [&notices] { ++notices; };

        reconcileEngines(state);
        QCOMPARE(notices, 1);
        const QList<WritingAction>& after = state.actions().actions();
        QCOMPARE(after[0].engine, std::nullopt);
        QCOMPARE(after[1].engine, std::nullopt);
        QCOMPARE(after[2].engine, EngineChoice::local(kept));
        QCOMPARE(after[3].engine, openAI);
        // Saved: a restart reads the repaired list.
        fixture.reopenDefaults();
        QCOMPARE(fixture.open().actions().actions()[0].engine, std::nullopt);
    }

    void nothingToRepairSavesNothing()
    {
        AppStateFixture fixture;
        AppState& state = fixture.open();
        int notices = 0;
        // With nothing to repair, not even an identical list may be written back, as that would
        // notify the listeners for no reason.
        state.actions().onChange = [&notices] { ++notices; };
        reconcileEngines(state);
        QCOMPARE(notices, 0);
    }

    void theFirstDownloadedModelBecomesTheDefaultAndLoadsWhenAsked_data()
    {
        QTest::addColumn<bool>("loadAtLaunch");
        QTest::addColumn<bool>("addedFile");
        QTest::addColumn<bool>("loads");
        QTest::newRow("download, load at launch") << true << false << true;
        QTest::newRow("download, load when used") << false << false << false;
        // A file the user adds becomes the default without being read into memory.
        QTest::newRow("added file, load at launch") << true << true << false;
    }
    void theFirstDownloadedModelBecomesTheDefaultAndLoadsWhenAsked()
    {
        QFETCH(bool, loadAtLaunch);
        QFETCH(bool, addedFile);
        QFETCH(bool, loads);
        runOnProcessors(3);
        AppStateFixture fixture;
        // The catalog file is laid in place before open(), so the state finds it there from the
        // start, while the added file goes through addCustomModel on the open state.
        if (!addedFile)
            fixture.installCatalogModel(catalogModel.modelID(), sharedTestModel());
        AppState& state = fixture.open();
        state.prefs().setLoadModelAtLaunch(loadAtLaunch);
        const QString id
            = addedFile ? state.models().addCustomModel(sharedTestModel()).value().id : catalogModel.modelID();
        // Cleared last, so the default compared below can only come from reconcileEngines and not
        // from the steps above.
        state.prefs().setDefaultEngine(std::nullopt);

        reconcileEngines(state);
        QCOMPARE(state.prefs().defaultEngine(), EngineChoice::local(id));
        if (loads) {
            // The load runs in the background, so the path is polled. It must be the file of the
            // chosen default, not just some model.
            QTRY_COMPARE_WITH_TIMEOUT(LlamaRuntime::shared().loadedPath(), state.models().path(id), 10000);
            LlamaRuntime::shared().unloadNow();
            QTRY_COMPARE(LlamaRuntime::shared().loadedPath(), std::nullopt);
            return;
        }
        // A load asked for now runs after any load the reconciliation queued: once the probe is
        // in, every model the runtime held on the way has been seen.
        const QString probe = fixture.file(QStringLiteral("Probe.gguf"));
        // The probe needs a path of its own: a load of the same file could not be told apart from
        // the load that must not happen.
        QVERIFY(QFile::copy(sharedTestModel(), probe));
        QStringList held;
        const QMetaObject::Connection watching
            = connect(&LlamaRuntime::shared(), &LlamaRuntime::didChange, this, [&held] {
                  // Notices also come while nothing is loaded, so only real paths are recorded.
                  if (const std::optional<QString> path = LlamaRuntime::shared().loadedPath())
                      held.append(*path);
              });
        // The path is a parameter and not a capture: it is kept in the coroutine's frame, while
        // the lambda object itself is gone at the end of this statement.
        [](QString path) -> QCoro::Task<> {
            co_await LlamaRuntime::shared().preload(std::move(path), QStringLiteral("Probe"));
        }(probe);
        QTRY_COMPARE_WITH_TIMEOUT(LlamaRuntime::shared().loadedPath(), std::optional(probe), 10000);
        disconnect(watching);
        QVERIFY2(!held.contains(state.models().path(id).value_or(QString())), qPrintable(held.join(u',')));
        LlamaRuntime::shared().unloadNow();
        QTRY_COMPARE(LlamaRuntime::shared().loadedPath(), std::nullopt);
    }
};

QTEST_MAIN(EngineReconciliationTest)
#include "test_engine_reconciliation.moc"
