// The Providers pane: its groups, the selection it opens on, adding and removing an API, and the
// detail's sections for each kind of provider, over a server on 127.0.0.1.

#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "platform/fake/FakeDesktopOpener.h"
#include "settings/providers/ProviderDetail.h"
#include "settings/providers/ProviderDetailState.h"
#include "settings/providers/ProviderListRow.h"
#include "settings/providers/ProvidersPane.h"
#include "shell/SettingsNavigation.h"
#include "support/LoopbackHttpServer.h"
#include "support/Screenshots.h"
#include "ui/Pill.h"

#include "settings/SettingsScene.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;
using namespace scrivlet;
using namespace scrivlet::testing;
using scrivlet::test::LoopbackHttpServer;
using scrivlet::test::LoopbackRequest;
using scrivlet::test::LoopbackResponse;

class TestProvidersPane : public QObject
{
    Q_OBJECT

    LoopbackHttpServer m_server;
    FakeDesktopOpener m_opener;
    std::unique_ptr<SettingsScene> m_scene;
    std::unique_ptr<Themed> m_window;
    ProvidersPane* m_pane = nullptr;

    QString serverURL() const { return m_server.baseUrl() + "/v1"; }
    const QString m_nowhere = QStringLiteral("http://127.0.0.1:%1/v1").arg(LoopbackHttpServer::unusedPort());
    ProviderStore& providers() { return m_scene->state.providers(); }
    ProviderDetail* detail() { return m_pane->detail(); }

    void makeScene()
    {
        m_window.reset();
        m_scene.reset(new SettingsScene {.adjustLocations = [this](AppStateLocations& locations) {
            QList<ProviderDefinition> catalog = providerCatalog();
            for (ProviderDefinition& definition : catalog) {
                if (definition.id == "ollama" || definition.id == "openrouter")
                    definition.defaultBaseURL = serverURL();
                // Nothing listens there: a cloud provider's requests stay on this computer.
                if (definition.id == "lmstudio" || definition.id == "openai")
                    definition.defaultBaseURL = m_nowhere;
            }
            locations.providerCatalog = catalog;
        }});
        m_scene->context.opener = &m_opener;
    }

    void openPane()
    {
        m_window.reset();
        m_pane = new ProvidersPane(m_scene->context);
        m_window = SettingsScene::window(m_pane);
    }

private slots:
    void init()
    {
        // Ollama's own listing is missing here: it falls back to the common one.
        m_server.setHandler([](const LoopbackRequest& request) {
            if (request.target == "/api/tags")
                return LoopbackResponse::text(404, "404 page not found");
            return LoopbackResponse::json(200, R"({"data": [
                {"id": "free/one", "name": "Free One", "pricing": {"prompt": "0", "completion": "0"}},
                {"id": "paid/two", "pricing": {"prompt": "0.000001", "completion": "0.000002"}}]})");
        });
        m_opener = FakeDesktopOpener();
        makeScene();
        openPane();
    }

    void cleanup()
    {
        m_window.reset();
        m_scene.reset();
    }

    void theListIsGroupedAndOpensOnOpenAI()
    {
        QCOMPARE(m_pane->captions(), (QStringList {"CLOUD", "SELF-HOSTED"}));
        QCOMPARE(m_pane->rows().size(), 18);
        QCOMPARE(m_pane->selectedID(), "openai");
        QVERIFY(m_pane->row("openai")->isSelected());
        QCOMPARE(detail()->providerID(), "openai");

        m_pane->addButton()->click();
        QCOMPARE(m_pane->captions(), (QStringList {"CLOUD", "SELF-HOSTED", "CUSTOM"}));
        const QString added = m_pane->selectedID();
        QVERIFY(added.startsWith("custom-"));
        QVERIFY(m_pane->row(added)->isSelected());
        QCOMPARE(m_pane->row(added)->accessibleName(), "Custom API, Not set up");
        QTRY_COMPARE(detail()->providerID(), added);
    }

    void theInitialSelection()
    {
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider("groq", ""));
        m_scene->navigation.setProviderID(QStringLiteral("ollama"));
        openPane();
        QCOMPARE(m_pane->selectedID(), "ollama");
        QCOMPARE(m_scene->navigation.providerID(), std::nullopt);
        openPane();
        QCOMPARE(m_pane->selectedID(), "groq");
        QVERIFY(m_pane->row("groq")->isDefault());
        m_scene->state.prefs().setDefaultEngine(EngineChoice::local("x"));
        openPane();
        QCOMPARE(m_pane->selectedID(), "openai");
    }

    void rowsSayTheirStatusAndTheDefaultsCheckTakesItsPlace()
    {
        providers().setKey("sk-1", "groq");
        QCOMPARE(m_pane->row("groq")->accessibleName(), "Groq, Key saved");
        QCOMPARE(m_pane->row("groq")->shownStatus(), std::optional<QString>("Key saved"));
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider("groq", ""));
        QCOMPARE(m_pane->row("groq")->shownStatus(), std::nullopt);
        QCOMPARE(m_pane->row("groq")->accessibleName(), "Groq, Key saved");
        // The probe started on show finds the server behind Ollama.
        QTRY_COMPARE(m_pane->row("ollama")->status(), std::optional<QString>("Found"));
        QCOMPARE(m_pane->row("lmstudio")->status(), std::nullopt);
    }

    void removingAnAPIAsksAndSelectsOpenAI()
    {
        m_pane->addButton()->click();
        const QString added = m_pane->selectedID();
        QTRY_COMPARE(detail()->providerID(), added);
        m_scene->confirmations.confirms = false;
        detail()->removeAPIButton()->click();
        QCOMPARE(m_scene->confirmations.asked.last(),
            (ConfirmationRequest {
                "Remove Custom API?", "Its address, model, and key are removed from this computer.", "Remove"}));
        QVERIFY(providers().definition(added));
        m_scene->confirmations.confirms = true;
        detail()->removeAPIButton()->click();
        QVERIFY(!providers().definition(added));
        QCOMPARE(m_pane->selectedID(), "openai");
        QTRY_COMPARE(detail()->providerID(), "openai");
        QVERIFY(m_pane->captions().size() == 2);
    }

    void aCloudProvidersDetail()
    {
        QCOMPARE(detail()->badge()->text(), "Not set up");
        QCOMPARE(detail()->keySectionLabel()->text(), "API KEY");
        QCOMPARE(detail()->keyField()->placeholderText().left(15), "Paste your key ");
        QCOMPARE(detail()->keyField()->accessibleName(), "OpenAI API key");
        QCOMPARE(detail()->keyField()->echoMode(), QLineEdit::Password);
        QVERIFY(!detail()->saveKeyButton()->isEnabled());
        QVERIFY(!detail()->cancelKeyButton()->isVisibleTo(detail()));
        QCOMPARE(detail()->keyFootnote()->text(),
            "Stored encrypted on this computer. Sent only to " + QUrl(m_nowhere).authority() + ".");
        QVERIFY(detail()->advancedToggle());
        QVERIFY(!detail()->addressCard()->isVisibleTo(detail()));
        QVERIFY(!detail()->testButton()->isEnabled());
        QVERIFY(!detail()->useAsDefaultButton()->isEnabled());
        for (QAbstractButton* chip : detail()->actionChips())
            QVERIFY(!chip->isEnabled());

        QTest::keyClicks(detail()->keyField(), "   ");
        QVERIFY(!detail()->saveKeyButton()->isEnabled());
        detail()->keyField()->clear();
        QTest::keyClicks(detail()->keyField(), "sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ");
        QVERIFY(detail()->saveKeyButton()->isEnabled());
        QTest::keyClick(detail()->keyField(), Qt::Key_Return);
        QVERIFY(!detail()->keyField()->isVisibleTo(detail()));
        QCOMPARE(detail()->maskedKeyLabel()->text(), "sk-p" + QString(8, QChar(0x2022)) + "WXYZ");
        QCOMPARE(detail()->badge()->text(), "Default model"); // the first ready provider
        QVERIFY(detail()->defaultMark()->isVisibleTo(detail()));
        QVERIFY(detail()->testButton()->isEnabled());

        detail()->changeKeyButton()->click();
        QVERIFY(detail()->cancelKeyButton()->isVisibleTo(detail()));
        detail()->cancelKeyButton()->click();
        QVERIFY(detail()->maskedKeyLabel()->isVisibleTo(detail()));
        detail()->removeKeyButton()->click();
        QVERIFY(detail()->keyField()->isVisibleTo(detail()));

        detail()->advancedToggle()->click();
        QVERIFY(detail()->addressCard()->isVisibleTo(detail()));
        QVERIFY(!detail()->resetButton()->isVisibleTo(detail()));
        QTest::keyClicks(detail()->baseURLField(), "h");
        QVERIFY(detail()->resetButton()->isVisibleTo(detail()));
        detail()->resetButton()->click();
        QCOMPARE(providers().config("openai").baseURL, QString());
        QCOMPARE(detail()->modelCaption()->text().left(5), "Uses ");

        detail()->keyLink()->click();
        QCOMPARE(m_opener.openedUrls.size(), 1);
    }

    void aLocalServersDetail()
    {
        m_pane->select("lmstudio");
        QTRY_COMPARE(detail()->providerID(), "lmstudio");
        QVERIFY(!detail()->keySection()->isVisibleTo(detail()));
        QCOMPARE(detail()->addressLabel()->text(), "ADDRESS");
        QVERIFY(detail()->startHint()->isVisibleTo(detail()));
        QCOMPARE(detail()->badge()->text(), "Not running");

        m_pane->select("ollama");
        QTRY_COMPARE(detail()->providerID(), "ollama");
        QTRY_COMPARE(detail()->badge()->text(), "Found");
        QVERIFY(!detail()->startHint()->isVisibleTo(detail()));
        // Its default model is not listed: the first listed one was stored.
        QTRY_COMPARE(providers().config("ollama").model, "free/one");
    }

    void anAddedAPIsDetail()
    {
        m_pane->addButton()->click();
        QTRY_VERIFY(detail()->providerID().startsWith("custom-"));
        QCOMPARE(detail()->keySectionLabel()->text(), "API KEY (OPTIONAL)");
        QCOMPARE(detail()->keyField()->placeholderText(), "Paste your key (Optional)");
        QCOMPARE(detail()->keyFootnote()->text(), "Stored encrypted on this computer. Sent only to your server.");
        QCOMPARE(detail()->badge(), nullptr);
        QCOMPARE(detail()->nameField()->text(), "Custom API");
        QVERIFY(!detail()->resetButton()->isVisibleTo(detail()));
        detail()->nameField()->clear();
        QTest::keyClicks(detail()->nameField(), "Office");
        QCOMPARE(m_pane->row(detail()->providerID())->text(), "Office");
        detail()->nameField()->selectAll();
        QTest::keyClick(detail()->nameField(), Qt::Key_Backspace);
        QCOMPARE(detail()->nameField()->placeholderText(), "Name");
        QCOMPARE(m_pane->row(detail()->providerID())->text(), "Custom API");
    }

    void theBrowserOfOpenRouter()
    {
        m_pane->select("openrouter");
        QTRY_COMPARE(detail()->providerID(), "openrouter");
        // OpenRouter lists without a key, quietly, when shown.
        QTRY_COMPARE(detail()->state().remoteModels().size(), 2);
        detail()->browseButton()->click();
        QCOMPARE(detail()->browseButton()->text(), "Hide list");
        QCOMPARE(detail()->searchField()->placeholderText(), "Search 2 models");
        QVERIFY(!detail()->suggestedLabel()->isVisibleTo(detail()));
        const QList<QAbstractButton*> rows = detail()->browserRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first()->accessibleName(), "Free One, Free");
        QTest::keyClicks(detail()->searchField(), " \tPAID");
        QCOMPARE(detail()->browserRows().size(), 1);
        detail()->browserRows().first()->click();
        QCOMPARE(providers().config("openrouter").model, "paid/two");
        QCOMPARE(detail()->modelField()->text(), "paid/two");
        QTest::keyClicks(detail()->searchField(), "zzz");
        QVERIFY(detail()->browserRows().isEmpty());
        QCOMPARE(detail()->browserEmptyLabel()->text(), "No models match.");
    }

    void aListingThatEndsAfterTheDetailWasReplacedChangesNothingShown()
    {
        m_server.setHandler([](const LoopbackRequest&) {
            LoopbackResponse response = LoopbackResponse::json(200, R"({"data": [{"id": "late"}]})");
            response.body.first().delay = 300ms;
            return response;
        });
        m_pane->select("openrouter");
        QTRY_VERIFY(detail()->state().isLoadingModels());
        m_pane->select("openai");
        QTRY_COMPARE(detail()->providerID(), "openai");
        QTest::qWait(500);
        QVERIFY(detail()->state().remoteModels().isEmpty());
    }

    void screenshots()
    {
        providers().setKey("sk-proj-abcdefghijklmnopqrstuvwxyz0123456789WXYZ", "openai");
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider("openai", ""));
        openPane();
        QCOMPARE(writeLightAndDarkScreenshots(*m_window, "providers-pane").size(), 2);
        m_pane->select("ollama");
        QTRY_COMPARE(detail()->badge()->text(), "Found");
        detail()->browseButton()->click();
        QTRY_VERIFY(!detail()->state().isLoadingModels());
        m_window->resize(980, 1100);
        QCOMPARE(writeLightAndDarkScreenshots(*m_window, "providers-pane-local").size(), 2);
    }
};

QTEST_MAIN(TestProvidersPane)
#include "test_providers_pane.moc"
