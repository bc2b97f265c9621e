// A provider's detail against a real llama-server, as a user-added API with a key and as a local
// server without one: listing, "Found", the first model, the connection test, a wrong key and a
// server that has stopped.

#include "model/Preferences.h"
#include "settings/providers/ProviderDetailState.h"
#include "support/LlamaServerProcess.h"
#include "support/TestModels.h"

#include "ProviderScene.h"

#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;
using TestKind = ProviderDetailState::TestState::Kind;

namespace {

const QString apiKey = QStringLiteral("sk-llama-server-test-key-0123456789abcd");

// A user-added API at the server, with `model` chosen (or none).
QString addedAPI(ProviderScene& scene, const LlamaServerProcess& server, const QString& model = QString())
{
    const QString id = scene.providers().addCustomProvider();
    ProviderConfig config = scene.providers().config(id);
    config.baseURL = server.baseUrl();
    config.model = model;
    scene.providers().update(config);
    return id;
}

} // namespace

class TestProviderDetailLlamaServer : public QObject
{
    Q_OBJECT

    QString m_model;

private slots:
    void initTestCase()
    {
        runOnProcessors(3);
        // Replies that end by themselves: a reply cut at its limit fails the test as truncated.
        m_model = sharedTestModel({.endOfSequenceAllowed = true});
        QVERIFY(!m_model.isEmpty());
    }

    void anAddedAPIWithAKeyListsAndPassesTheTest()
    {
        LlamaServerProcess server(m_model, apiKey);
        QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
        ProviderScene scene;
        const QString id = addedAPI(scene, server);

        ProviderDetailState detail(*scene.state, id);
        detail.setKeyDraft(apiKey);
        detail.saveKey();
        QTRY_VERIFY_WITH_TIMEOUT(!detail.isLoadingModels(), 20000);
        QCOMPARE(detail.modelsError(), std::nullopt);
        QCOMPARE(detail.filteredModels().size(), 1);
        QCOMPARE(detail.filteredModels().first().id, LlamaServerProcess::modelName);
        QVERIFY(!detail.isConfigured()); // no model picked yet, and an added API has no default
        detail.pickModel(detail.filteredModels().first());
        QVERIFY(detail.isConfigured());

        detail.runTest();
        QCOMPARE(detail.testState().kind, TestKind::Running);
        QTRY_VERIFY_WITH_TIMEOUT(detail.testState().kind != TestKind::Running, 60000);
        QVERIFY2(detail.testState().kind == TestKind::Success, qPrintable(detail.testState().text));
        QVERIFY2(detail.testState().text.startsWith("Replied in "), qPrintable(detail.testState().text));
        QVERIFY(detail.testState().text.contains(QStringLiteral(" s: \u201C")));
        QVERIFY(detail.testState().text.endsWith(QChar(0x201D)));
        QVERIFY(scene.providers().config(id).lastVerified.has_value());
        QCOMPARE(detail.badge()->text, "Connected");
    }

    void aWrongKeyFailsTheTestAndStoresNothing()
    {
        LlamaServerProcess server(m_model, apiKey);
        QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
        ProviderScene scene;
        const QString id = addedAPI(scene, server, LlamaServerProcess::modelName);

        ProviderDetailState detail(*scene.state, id);
        detail.setKeyDraft("sk-wrong-key");
        detail.saveKey();
        QTRY_VERIFY_WITH_TIMEOUT(!detail.isLoadingModels(), 20000);
        QCOMPARE(detail.modelsError(), std::nullopt); // that listing was quiet
        detail.loadModels(false);
        QTRY_VERIFY_WITH_TIMEOUT(!detail.isLoadingModels(), 20000);
        QVERIFY(detail.modelsError().has_value());

        detail.runTest();
        QTRY_VERIFY_WITH_TIMEOUT(detail.testState().kind != TestKind::Running, 30000);
        QCOMPARE(detail.testState().kind, TestKind::Failure);
        QVERIFY2(detail.testState().text.contains("401") || detail.testState().text.contains("key"),
            qPrintable(detail.testState().text));
        QCOMPARE(scene.providers().config(id).lastVerified, std::nullopt);
        // Ready with its key, address and model, it became the default when the key was saved.
        QCOMPARE(scene.state->prefs().defaultEngine(), std::optional(EngineChoice::provider(id, "")));
    }

    void aLocalServerIsFoundGetsItsFirstModelAndThenStops()
    {
        auto server = std::make_unique<LlamaServerProcess>(m_model, QString());
        QVERIFY2(server->failure().isEmpty(), qPrintable(server->failure()));
        ProviderScene scene({{"ollama", server->baseUrl()}});
        ProviderDetailState detail(*scene.state, "ollama");
        QCOMPARE(detail.badge()->text, "Not running");

        detail.appear();
        QTRY_VERIFY_WITH_TIMEOUT(!detail.isLoadingModels(), 20000);
        QVERIFY(scene.providers().reachableServers().contains("ollama"));
        QCOMPARE(scene.providers().providerStatusLabel("ollama"), std::optional<QString>("Found"));
        QCOMPARE(detail.badge()->text, "Found");
        QCOMPARE(scene.providers().config("ollama").model, LlamaServerProcess::modelName);

        detail.runTest();
        QTRY_VERIFY_WITH_TIMEOUT(detail.testState().kind != TestKind::Running, 60000);
        QVERIFY2(detail.testState().kind == TestKind::Success, qPrintable(detail.testState().text));
        QVERIFY(scene.providers().isReady("ollama"));

        server->stop();
        detail.runTest();
        QTRY_VERIFY_WITH_TIMEOUT(detail.testState().kind != TestKind::Running, 30000);
        QCOMPARE(detail.testState().kind, TestKind::Failure);
        detail.loadModels(false);
        QTRY_VERIFY_WITH_TIMEOUT(!detail.isLoadingModels(), 20000);
        QVERIFY(!scene.providers().reachableServers().contains("ollama"));
        QVERIFY(detail.modelsError().has_value());
        QCOMPARE(detail.badge()->text, "Not running");
    }
};

QTEST_MAIN(TestProviderDetailLlamaServer)
#include "test_provider_detail_llama_server.moc"
