// A provider's detail over a server on 127.0.0.1: listings, their errors and their late answers,
// keys that cannot be saved or removed, and what a saved key changes.

#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "model/WritingAction.h"
#include "settings/providers/ProviderDetailState.h"
#include "support/LoopbackHttpServer.h"

#include "ProviderScene.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace scrivlet;
using namespace scrivlet::test;
using TestKind = ProviderDetailState::TestState::Kind;

namespace {

const QByteArray pricedListing = R"({"data": [
    {"id": "alpha/chat", "name": "Alpha Chat", "pricing": {"prompt": "0.000003", "completion": "0.000015"}},
    {"id": "beta/free", "name": "Beta", "pricing": {"prompt": "0", "completion": "0"}},
    {"id": "gamma/plain"}]})";

} // namespace

class TestProviderDetailState : public QObject
{
    Q_OBJECT

    LoopbackHttpServer m_server;
    std::unique_ptr<ProviderScene> m_scene;

    QString serverURL() const { return m_server.baseUrl() + QStringLiteral("/v1"); }

    // A user-added API at the test server.
    QString addedAPI()
    {
        const QString id = m_scene->providers().addCustomProvider();
        ProviderConfig config = m_scene->providers().config(id);
        config.baseURL = serverURL();
        config.model = QStringLiteral("gamma/plain");
        m_scene->providers().update(config);
        return id;
    }

private slots:
    void init()
    {
        m_server.respondWith(LoopbackResponse::json(200, pricedListing));
        m_scene = std::make_unique<ProviderScene>(QMap<QString, QString> {
            {"openai", serverURL()},
            {"ollama", serverURL()},
            {"lmstudio", QStringLiteral("http://127.0.0.1:%1/v1").arg(LoopbackHttpServer::unusedPort())},
        });
    }

    void cleanup() { m_scene.reset(); }

    void aListingBringsNamesAndPricesAndTheSearchTrimsSpacesAndTabs()
    {
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), addedAPI());
        detail.loadModels(false);
        QVERIFY(detail.isLoadingModels());
        QTRY_VERIFY(!detail.isLoadingModels());
        QCOMPARE(detail.remoteModels().size(), 3);
        QCOMPARE(detail.modelsError(), std::nullopt);
        QCOMPARE(m_server.requests().last().target, "/v1/models");

        const QList<RemoteModel> models = detail.remoteModels();
        const auto byID = [&](const QString& id) {
            return *std::find_if(
                models.cbegin(), models.cend(), [&](const RemoteModel& model) { return model.id == id; });
        };
        QCOMPARE(byID("beta/free").priceText(), std::optional<QString>("Free"));
        QCOMPARE(byID("alpha/chat").priceText(), std::optional<QString>("$3.00 in · $15.00 out per 1M tokens"));
        QCOMPARE(byID("gamma/plain").priceText(), std::nullopt);

        detail.setModelSearch(" \tCHAT ");
        QCOMPARE(detail.filteredModels().size(), 1);
        QCOMPARE(detail.filteredModels().first().id, "alpha/chat");
        detail.setModelSearch("\nchat");
        QVERIFY(detail.filteredModels().isEmpty());
    }

    void anErrorBodyShowsUnlessTheListingWasQuiet()
    {
        m_server.respondWith(
            LoopbackResponse::json(401, R"({"error": {"message": "Incorrect API key provided: sk-no****."}})"));
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), addedAPI());
        detail.loadModels(true);
        QTRY_VERIFY(!detail.isLoadingModels());
        QCOMPARE(detail.modelsError(), std::nullopt);

        detail.loadModels(false);
        QTRY_VERIFY(!detail.isLoadingModels());
        QVERIFY(detail.modelsError().has_value());
        QVERIFY2(detail.modelsError()->contains("Incorrect API key provided"), qPrintable(*detail.modelsError()));
        QVERIFY(detail.remoteModels().isEmpty());
    }

    void whileNothingIsListedTheBrowserOffersTheSuggestions()
    {
        m_server.respondWith(LoopbackResponse::json(200, R"({"data": []})"));
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), "openai");
        const QStringList suggested = m_scene->providers().definition("openai")->suggestedModels;
        QVERIFY(!suggested.isEmpty());
        QCOMPARE(detail.filteredModels().size(), suggested.size());
        QCOMPARE(detail.filteredModels().first(), RemoteModel {.id = suggested.first()});
        // Without a key the detail does not list by itself; "Browse" does.
        detail.appear();
        QVERIFY(!detail.isLoadingModels());
        detail.toggleBrowser();
        QVERIFY(detail.showsBrowser());
        QVERIFY(detail.isLoadingModels());
        QTRY_VERIFY(!detail.isLoadingModels());
        QCOMPARE(detail.filteredModels().size(), suggested.size());
    }

    void aNewerListingReplacesOneStillRunning()
    {
        int served = 0;
        m_server.setHandler([&](const LoopbackRequest&) {
            return ++served == 1 ? LoopbackResponse::silence()
                                 : LoopbackResponse::json(200, R"({"data": [{"id": "second"}]})");
        });
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), addedAPI());
        const qsizetype before = m_server.requests().size();
        detail.loadModels(false);
        QTRY_COMPARE(m_server.requests().size(), before + 1);
        detail.loadModels(false);
        QTRY_VERIFY(!detail.isLoadingModels());
        QCOMPARE(detail.remoteModels(), QList<RemoteModel> {RemoteModel {.id = "second"}});
        QCOMPARE(detail.modelsError(), std::nullopt);
        QTRY_COMPARE(m_server.openConnections(), 0);
    }

    void aLateListingStillStoresWhatItFoundForALocalServer()
    {
        m_server.setHandler([](const LoopbackRequest&) {
            LoopbackResponse response
                = LoopbackResponse::json(200, R"({"models": [{"model": "qwen2.5:7b"}, {"model": "phi4"}]})");
            response.body.first().delay = 200ms;
            return response;
        });
        auto detail = std::make_unique<ProviderDetailState>(ProviderStores::of(*m_scene->state), "ollama");
        const qsizetype before = m_server.requests().size();
        detail->appear(); // no key needed: a quiet listing
        QVERIFY(detail->isLoadingModels());
        QTRY_COMPARE(m_server.requests().size(), before + 1);
        detail.reset();

        QTRY_VERIFY(m_scene->providers().reachableServers().contains("ollama"));
        // Its default model is not listed: the first listed one is stored.
        QTRY_COMPARE(m_scene->providers().config("ollama").model, "qwen2.5:7b");
    }

    void aLocalServerThatDoesNotAnswerIsMarkedNotRunning()
    {
        m_scene->providers().setReachable("lmstudio", true);
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), "lmstudio");
        detail.appear();
        QTRY_VERIFY(!detail.isLoadingModels());
        QVERIFY(!m_scene->providers().reachableServers().contains("lmstudio"));
        QCOMPARE(detail.badge()->text, "Not running");
        QCOMPARE(detail.modelsError(), std::nullopt); // quiet
    }

    void aListingForARemovedAPIStoresNothing()
    {
        m_server.setHandler([](const LoopbackRequest&) {
            LoopbackResponse response = LoopbackResponse::json(200, R"({"data": [{"id": "x"}]})");
            response.body.first().delay = 200ms;
            return response;
        });
        const QString id = addedAPI();
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), id);
        detail.loadModels(false);
        m_scene->providers().removeCustomProvider(id);
        detail.pickModel(RemoteModel {.id = "x"});
        QTRY_VERIFY(!detail.isLoadingModels());
        QVERIFY(!m_scene->providers().configs().contains(id));
    }

    void aKeyWithALineBreakIsRefusedAndTheDraftKept()
    {
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), "openai");
        detail.setKeyDraft("  sk-proj-first\nsecond  ");
        QVERIFY(detail.canSaveKey());
        detail.saveKey();
        QCOMPARE(detail.keyError(),
            std::optional<QString>("This key has a line break or a tab in it. Paste it again as one line."));
        QCOMPARE(detail.keyDraft(), "  sk-proj-first\nsecond  ");
        QVERIFY(!detail.hasSavedKey());
        QVERIFY(detail.showsKeyEntry());
        QVERIFY(!QFile::exists(m_scene->keyFile()));
    }

    void savingAKeyMakesADefaultOnlyWhenNoneIsSetAndListsQuietly()
    {
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), "openai");
        ProviderConfig config = m_scene->providers().config("openai");
        config.lastVerified = QDateTime::currentDateTimeUtc();
        m_scene->providers().update(config);

        detail.setKeyDraft("  sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ \n");
        detail.saveKey();
        QCOMPARE(detail.keyError(), std::nullopt);
        QCOMPARE(detail.keyDraft(), QString());
        QVERIFY(!detail.showsKeyEntry());
        QCOMPARE(m_scene->providers().keys().value("openai"),
            std::optional<QString>("sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ"));
        QCOMPARE(m_scene->providers().config("openai").lastVerified, std::nullopt);
        QCOMPARE(m_scene->state->prefs().defaultEngine(), std::optional(EngineChoice::provider("openai", "")));
        QCOMPARE(detail.badge()->text, "Default model");
        QCOMPARE(detail.maskedSavedKey(), "sk-p" + QString(8, QChar(0x2022)) + "WXYZ");
        // The listing that follows sends the new key.
        QTRY_VERIFY(!detail.isLoadingModels());
        QCOMPARE(m_server.requests().last().header("Authorization"),
            "Bearer sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ");

        // A second provider's key leaves the default alone.
        ProviderDetailState other(ProviderStores::of(*m_scene->state), addedAPI());
        other.setKeyDraft("office");
        other.saveKey();
        QCOMPARE(m_scene->state->prefs().defaultEngine(), std::optional(EngineChoice::provider("openai", "")));
        QCOMPARE(other.badge()->text, "Key saved");

        // Removing the default's key keeps it the default.
        detail.removeKey();
        QVERIFY(!detail.hasSavedKey());
        QCOMPARE(m_scene->state->prefs().defaultEngine(), std::optional(EngineChoice::provider("openai", "")));
    }

    void aKeyThatCannotBeRemovedSaysSo()
    {
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), "openai");
        detail.setKeyDraft("sk-1");
        detail.saveKey();
        QVERIFY(QFile::remove(m_scene->keyFile()));
        QVERIFY(QDir().mkpath(m_scene->keyFile() + "/occupied"));
        detail.removeKey();
        QVERIFY(detail.keyError().has_value());
        QVERIFY(detail.keyError()->startsWith(QStringLiteral("Your API keys couldn’t be saved.")));
        QVERIFY(detail.hasSavedKey());
        QVERIFY(!detail.showsKeyEntry());
    }

    void withoutWhatItNeedsNothingCanBeTested()
    {
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), "openai");
        QVERIFY(!detail.isConfigured());
        detail.runTest();
        QCOMPARE(detail.testState().kind, TestKind::Idle);

        const QString id = addedAPI();
        ProviderDetailState added(ProviderStores::of(*m_scene->state), id);
        QVERIFY(added.isConfigured()); // the key is optional
        added.setModelText(QString());
        QVERIFY(!added.isConfigured());
    }

    void chipsBindActionsToTheProviderAndBack()
    {
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), "openai");
        const WritingAction fix = *m_scene->state->actions().action("fix");
        QVERIFY(!ProviderDetailState::usesProvider(fix, "openai"));
        detail.setAction(fix, false);
        const WritingAction bound = *m_scene->state->actions().action("fix");
        QCOMPARE(bound.engine, std::optional(EngineChoice::provider("openai", "")));
        QVERIFY(ProviderDetailState::usesProvider(bound, "openai"));
        detail.setAction(bound, true);
        QCOMPARE(m_scene->state->actions().action("fix")->engine, std::nullopt);
    }

    void editsOfAddressAndModelFollowTheirRules()
    {
        ProviderDetailState detail(ProviderStores::of(*m_scene->state), "openai");
        ProviderConfig config = m_scene->providers().config("openai");
        config.lastVerified = QDateTime::currentDateTimeUtc();
        config.modelName = "GPT";
        m_scene->providers().update(config);

        detail.setModelText("gpt-x ");
        QCOMPARE(m_scene->providers().config("openai").model, "gpt-x ");
        QCOMPARE(m_scene->providers().config("openai").modelName, std::nullopt);
        QVERIFY(m_scene->providers().config("openai").lastVerified.has_value());

        QVERIFY(!detail.showsReset());
        detail.setBaseURL("h");
        QVERIFY(detail.showsReset());
        QCOMPARE(m_scene->providers().config("openai").lastVerified, std::nullopt);

        config = m_scene->providers().config("openai");
        config.lastVerified = QDateTime::currentDateTimeUtc();
        m_scene->providers().update(config);
        detail.resetBaseURL();
        QCOMPARE(m_scene->providers().config("openai").baseURL, QString());
        QVERIFY(m_scene->providers().config("openai").lastVerified.has_value());

        detail.pickModel(RemoteModel {.id = "alpha/chat", .name = "Alpha Chat"});
        QCOMPARE(m_scene->providers().config("openai").model, "alpha/chat");
        QCOMPARE(m_scene->providers().config("openai").modelName, std::optional<QString>("Alpha Chat"));
        QCOMPARE(m_scene->providers().config("openai").lastVerified, std::nullopt);
    }
};

QTEST_MAIN(TestProviderDetailState)
#include "test_provider_detail_state.moc"
