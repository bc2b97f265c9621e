#include "WelcomeScene.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderCatalog.h"
#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "settings/common/LinearProgress.h"
#include "settings/models/DownloadProgressText.h"
#include "shell/AppState.h"
#include "shell/SettingsNavigation.h"
#include "support/LoopbackFileServer.h"
#include "support/LoopbackHttpServer.h"
#include "support/Screenshots.h"
#include "ui/AccentButton.h"
#include "ui/ClampedLabel.h"
#include "ui/Pill.h"
#include "ui/SymbolLabel.h"
#include "welcome/LinkButton.h"
#include "welcome/ModelControls.h"
#include "welcome/ModelRecommendation.h"
#include "welcome/ModelStep.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;
using scrivlet::test::LoopbackFileServer;
using scrivlet::test::LoopbackHttpServer;
using scrivlet::test::LoopbackResponse;

namespace {

constexpr qint64 gib = qint64(1) << 30;
constexpr qint64 servedSize = 3 * 1024 * 1024;

ModelStep* modelStep(OnboardingView* view)
{
    view->next();
    view->next();
    return qobject_cast<ModelStep*>(view->stepView());
}

ModelControls* controlsFor(QWidget& step, const QString& id)
{
    for (ModelControls* controls : step.findChildren<ModelControls*>()) {
        if (controls->model().id == id)
            return controls;
    }
    return nullptr;
}

// The control shown now, or the one of that kind inside it (a failure's button over its reason).
template <typename Control> Control* shown(ModelControls* controls)
{
    if (auto* control = qobject_cast<Control*>(controls->control()))
        return control;
    return controls->control() ? controls->control()->findChild<Control*>() : nullptr;
}

// The text of the button shown now; empty while something else is shown.
QString buttonText(ModelControls* controls)
{
    auto* button = shown<AccentButton>(controls);
    return button ? button->text() : QString();
}

// The texts of a model's row (name, description, a failure's reason) show whole, side by side
// with its controls and not under them.
void expectTextsClearOf(QWidget* row, QWidget* controls)
{
    const QRect controlsArea(controls->mapTo(row, QPoint(0, 0)), controls->size());
    for (QLabel* label : row->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(row) || controls->isAncestorOf(label))
            continue;
        const QRect area(label->mapTo(row, QPoint(0, 0)), label->size());
        QVERIFY2(!area.intersects(controlsArea), qPrintable(label->text()));
        QVERIFY2(label->width() >= std::min(label->sizeHint().width(), label->maximumWidth()) - 1,
            qPrintable(label->text()));
        QVERIFY2(row->rect().contains(area), qPrintable(label->text()));
    }
}

} // namespace

class ModelStepTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_served;
    QString m_digest;

    QString servedFile() const { return m_served.filePath(QStringLiteral("served.gguf")); }

    LocalModelInfo row(const QString& id, const LoopbackFileServer& server, bool recommended) const
    {
        return servedModel(id, server, servedSize, m_digest, recommended);
    }

private slots:
    void initTestCase()
    {
        m_digest = test::writePatternFile(servedFile(), servedSize);
        QVERIFY(!m_digest.isEmpty());
    }

    void recommendation_data()
    {
        QTest::addColumn<double>("memoryGiB");
        QTest::addColumn<QString>("model");
        QTest::newRow("8 GiB") << 8.0 << QStringLiteral("qwen3-4b-instruct-2507");
        QTest::newRow("5.5 GiB") << 5.5 << QStringLiteral("qwen3-4b-instruct-2507");
        QTest::newRow("4 GiB") << 4.0 << QStringLiteral("llama-3.2-3b-instruct");
        QTest::newRow("3 GiB") << 3.0 << QStringLiteral("llama-3.2-1b-instruct");
    }

    void recommendation()
    {
        QFETCH(double, memoryGiB);
        QFETCH(QString, model);
        const qint64 memory = qint64(memoryGiB * double(gib));
        QCOMPARE(recommendedModel(LocalModelInfo::catalog(), memory)->id, model);

        // The page offers it with the prominent Download; the others, collapsed, without it.
        WelcomeScene welcome(memory);
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        QCOMPARE(step->recommendedRow()->accessibleName(),
            LocalModelInfo(*recommendedModel(LocalModelInfo::catalog(), memory)).name);
        QVERIFY(!step->othersList()->isVisibleTo(view));
        step->setShowOthers(true);
        QStringList others;
        for (ModelControls* controls : step->othersList()->findChildren<ModelControls*>()) {
            others.append(controls->model().id);
            QVERIFY(!shown<AccentButton>(controls)->isProminent());
        }
        QStringList expected;
        for (const LocalModelInfo& info : LocalModelInfo::catalog()) {
            if (info.id != model)
                expected.append(info.id);
        }
        QCOMPARE(others, expected);
        auto* download = shown<AccentButton>(controlsFor(*step->recommendedRow(), model));
        QVERIFY(download->isProminent());
        QCOMPARE(download->text(), QStringLiteral("Download"));
    }

    void addedFilesAreNotOffered()
    {
        WelcomeScene welcome;
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("mine.gguf"));
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        const std::optional<LocalModelInfo> added = welcome.scene.state.models().addCustomModel(file);
        QVERIFY(added);
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        QVERIFY(!controlsFor(*step, added->id));
    }

    // The page shows what is set up already: an added model file that is the default has a row of
    // its own, ready; a saved key is said to be there, never shown. A page made anew (the guide
    // opened again, or Back and on) shows them again.
    void thePageShowsWhatIsSetUp()
    {
        WelcomeScene welcome;
        AppState& state = welcome.scene.state;
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("ui-tiny.gguf"));
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        const std::optional<LocalModelInfo> added = state.models().addCustomModel(file);
        QVERIFY(added);
        state.prefs().setDefaultEngine(EngineChoice::local(added->id));
        QCOMPARE(state.providers().setKey(QStringLiteral("sk-saved-key"), QStringLiteral("openai")), std::nullopt);
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        for (int visit = 0; visit < 2; ++visit) {
            QVERIFY(step->inUseRow());
            QVERIFY(step->inUseRow()->isVisibleTo(view));
            ModelControls* inUse = controlsFor(*step->inUseRow(), added->id);
            QVERIFY(inUse);
            QVERIFY(shown<Pill>(inUse));
            QCOMPARE(shown<Pill>(inUse)->text(), QStringLiteral("Ready"));
            QVERIFY(step->keySavedLabel()->isVisibleTo(view));
            QCOMPARE(step->keySavedLabel()->text(), QStringLiteral("Your OpenAI key is saved."));
            QVERIFY(step->keyField()->text().isEmpty());
            for (QLabel* label : step->findChildren<QLabel*>())
                QVERIFY(!label->text().contains(QStringLiteral("sk-saved-key")));
            if (visit == 0)
                writeLightAndDarkScreenshots(*window, QStringLiteral("guide-3-model-set-up"));
            view->next();
            view->back();
            step = qobject_cast<ModelStep*>(view->stepView());
        }
        // A provider without a key says nothing of one, and offers to get one.
        step->chooseProvider(QStringLiteral("anthropic"));
        QVERIFY(!step->keySavedLabel()->isVisibleTo(view));
        bool getKey = false;
        for (LinkButton* link : step->findChildren<LinkButton*>())
            getKey |= link->text() == QStringLiteral("Get a key") && link->isVisibleTo(view);
        QVERIFY(getKey);
    }

    void controlsFollowTheDownload()
    {
        LoopbackFileServer server(servedFile());
        server.setDelayPerPiece(std::chrono::milliseconds(20));
        WelcomeScene welcome(16 * gib,
            QList<LocalModelInfo> {
                row(QStringLiteral("first"), server, true), row(QStringLiteral("second"), server, false)});
        AppState& state = welcome.scene.state;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        ModelControls* controls = controlsFor(*step, QStringLiteral("first"));
        QVERIFY(!step->hasChoice());
        QVERIFY(step->laterButton()->isVisibleTo(view));
        QCOMPARE(step->primaryButton(), step->laterButton());

        QTest::mouseClick(shown<AccentButton>(controls), Qt::LeftButton);
        // Any download under way is a choice: the footer says Continue at once.
        QVERIFY(step->continueButton()->isVisibleTo(view));
        QTRY_VERIFY(state.models().state(QStringLiteral("first")).received > 0);
        QTRY_VERIFY(controls->findChild<LinearProgress*>());
        auto* bar = controls->findChild<LinearProgress*>();
        QVERIFY(!bar->isBusy());
        QVERIFY(controls->findChild<QLabel*>()->text().endsWith(QStringLiteral("% · keeps going in the background")));
        QApplication::processEvents();
        // The progress keeps to its column: the row's texts show whole beside it.
        expectTextsClearOf(step->recommendedRow(), controls);
        writeLightAndDarkScreenshots(*window, QStringLiteral("guide-3-model-downloading"));

        state.models().pause(QStringLiteral("first"));
        QTRY_COMPARE(buttonText(controls), QStringLiteral("Resume"));
        QVERIFY(!step->hasChoice());
        QTest::mouseClick(shown<AccentButton>(controls), Qt::LeftButton);
        QTRY_COMPARE(state.models().state(QStringLiteral("first")).kind, LocalModelStore::State::Kind::Downloaded);
        QTRY_COMPARE(buttonText(controls), QStringLiteral("Use"));
        QVERIFY(!step->hasChoice()); // downloaded, but not the default yet

        QTest::mouseClick(shown<AccentButton>(controls), Qt::LeftButton);
        QCOMPARE(state.prefs().defaultEngine(), EngineChoice::local(QStringLiteral("first")));
        QTRY_VERIFY(shown<Pill>(controls));
        QCOMPARE(shown<Pill>(controls)->text(), QStringLiteral("Ready"));
        QVERIFY(step->continueButton()->isVisibleTo(view));

        // A failure offers Try Again, the store's words in sight as plain text under the model's
        // description (as the Models pane shows them), clear of the button, within the list's view.
        server.setMissing(true);
        step->setShowOthers(true);
        ModelControls* second = controlsFor(*step, QStringLiteral("second"));
        QTest::mouseClick(shown<AccentButton>(second), Qt::LeftButton);
        QTRY_COMPARE(buttonText(second), QStringLiteral("Try Again"));
        QWidget* secondRow = second->parentWidget();
        ClampedLabel* reason = secondRow->findChild<ClampedLabel*>();
        QVERIFY(reason);
        QTRY_VERIFY(reason->isVisibleTo(secondRow));
        QVERIFY(reason->fullText().contains(QStringLiteral("(404)")));
        QCOMPARE(QString(reason->text()).replace(u'\n', u' '), reason->fullText());
        QCOMPARE(reason->textFormat(), Qt::PlainText);
        QCOMPARE(shown<AccentButton>(second)->toolTip(), reason->fullText());
        QApplication::processEvents();
        expectTextsClearOf(secondRow, second);
        auto* list = step->findChild<QScrollArea*>(QStringLiteral("otherModels"));
        QTRY_VERIFY(
            list->viewport()->rect().contains(QRect(reason->mapTo(list->viewport(), QPoint(0, 0)), reason->size())));
        writeLightAndDarkScreenshots(*window, QStringLiteral("guide-3-model-states"));
    }

    void progressText_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("known") << qint64(379) << qint64(1000) << QStringLiteral("37% · keeps going in the background");
        QTest::newRow("nothing yet") << qint64(0) << qint64(1000)
                                     << QStringLiteral("0% · keeps going in the background");
        // Bytes in but no size told: what arrived, never millions of percent.
        QTest::newRow("size not told") << qint64(5'000'000) << qint64(0)
                                       << DownloadProgressText::byteCount(5'000'000)
                + QStringLiteral(" · keeps going in the background");
    }

    void progressText()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(ModelControls::progressText(received, total), text);
    }

    void aSavedKeyBecomesTheDefault()
    {
        WelcomeScene welcome;
        AppState& state = welcome.scene.state;
        state.prefs().setDefaultEngine(EngineChoice::local(QStringLiteral("qwen3-4b-instruct-2507")));
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        QCOMPARE(step->keyField()->placeholderText(), QStringLiteral("Paste your OpenAI key"));
        QCOMPARE(step->keyField()->echoMode(), QLineEdit::Password);
        QVERIFY(!step->saveButton()->isEnabled());
        QVERIFY(!ModelStep::pickerProviderIDs().contains(QStringLiteral("ollama")));
        QVERIFY(!ModelStep::pickerProviderIDs().contains(QStringLiteral("lmstudio")));

        step->chooseProvider(QStringLiteral("anthropic"));
        QCOMPARE(step->keyField()->placeholderText(), QStringLiteral("Paste your Anthropic key"));
        QTest::keyClicks(step->keyField(), QStringLiteral("  sk-ant-test  "));
        QVERIFY(step->saveButton()->isEnabled());
        QTest::mouseClick(step->saveButton(), Qt::LeftButton);
        QCOMPARE(state.prefs().defaultEngine(), EngineChoice::provider(QStringLiteral("anthropic"), QString()));
        QCOMPARE(
            state.providers().keys().value(QStringLiteral("anthropic")), std::optional(QStringLiteral("sk-ant-test")));
        QVERIFY(step->keyField()->text().isEmpty());
        QVERIFY(!step->keyError());
        Pill* ready = nullptr;
        for (Pill* pill : step->findChildren<Pill*>()) {
            if (pill->text().endsWith(QStringLiteral(" ready")))
                ready = pill;
        }
        QVERIFY(ready);
        QCOMPARE(ready->text(), QStringLiteral("Anthropic ready"));
        // The badge names the default's provider, not the picker's.
        step->chooseProvider(QStringLiteral("openai"));
        QVERIFY(step->findChild<Pill*>(QString(), Qt::FindChildrenRecursively));
        bool stillAnthropic = false;
        for (Pill* pill : step->findChildren<Pill*>())
            stillAnthropic |= pill->text() == QStringLiteral("Anthropic ready");
        QVERIFY(stillAnthropic);
    }

    void aBlankKeyKeepsTheStoredOne_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("line break") << QStringLiteral("\n");
        QTest::newRow("spaces and tabs") << QStringLiteral(" \t ");
    }

    void aBlankKeyKeepsTheStoredOne()
    {
        QFETCH(QString, typed);
        WelcomeScene welcome;
        AppState& state = welcome.scene.state;
        QCOMPARE(state.providers().setKey(QStringLiteral("sk-kept"), QStringLiteral("openai")), std::nullopt);
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        step->keyField()->setText(typed);
        QVERIFY(!step->canSaveKey());
        QVERIFY(!step->saveButton()->isEnabled());
        QTest::keyClick(step->keyField(), Qt::Key_Return);
        step->saveKey();
        QCOMPARE(state.providers().keys().value(QStringLiteral("openai")), std::optional(QStringLiteral("sk-kept")));
        QCOMPARE(state.prefs().defaultEngine(), std::nullopt);
        QCOMPARE(view->step(), OnboardingStep::Model);
    }

    void aKeyFileThatCannotBeWrittenShowsWhy()
    {
        WelcomeScene welcome;
        AppState& state = welcome.scene.state;
        QVERIFY(QDir().mkpath(welcome.scene.folder.filePath(QStringLiteral("provider-keys/occupied"))));
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        QTest::keyClicks(step->keyField(), QStringLiteral("sk-typed"));
        QTest::keyClick(step->keyField(), Qt::Key_Return);
        QVERIFY(step->keyError().has_value());
        QCOMPARE(step->keyField()->text(), QStringLiteral("sk-typed"));
        QCOMPARE(state.prefs().defaultEngine(), std::nullopt);
        QCOMPARE(view->step(), OnboardingStep::Model);
        auto* error = step->findChild<QLabel*>();
        bool shownAsPlainText = false;
        for (QLabel* label : step->findChildren<QLabel*>()) {
            if (label->text() == *step->keyError() && label->isVisibleTo(view))
                shownAsPlainText = label->textFormat() == Qt::PlainText;
        }
        Q_UNUSED(error);
        QVERIFY(shownAsPlainText);
        writeLightAndDarkScreenshots(*window, QStringLiteral("guide-3-model-key-error"));
    }

    void ollamaIsOfferedOnlyWhenFound()
    {
        LoopbackHttpServer ollama;
        ollama.respondWith(LoopbackResponse::json(200, R"({"data":[{"id":"llama3.2"}]})"));
        QList<ProviderDefinition> catalog = providerCatalog();
        for (ProviderDefinition& definition : catalog) {
            if (definition.isLocalServer)
                definition.defaultBaseURL = definition.id == QLatin1String("ollama")
                    ? ollama.baseUrl() + QStringLiteral("/v1")
                    : QStringLiteral("http://127.0.0.1:%1/v1").arg(LoopbackHttpServer::unusedPort());
        }
        WelcomeScene welcome(16 * gib, std::nullopt, catalog);
        AppState& state = welcome.scene.state;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        LinkButton* link = nullptr;
        for (LinkButton* button : step->findChildren<LinkButton*>()) {
            if (button->text() == QStringLiteral("Use my Ollama server"))
                link = button;
        }
        QVERIFY(link);
        QVERIFY(!link->isVisibleTo(view));

        state.providers().refreshLocalServers();
        QTRY_VERIFY(state.providers().reachableServers().contains(QStringLiteral("ollama")));
        QVERIFY(link->isVisibleTo(view));
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(welcome.scene.navigation.providerID(), std::optional(QStringLiteral("ollama")));
        QCOMPARE(welcome.scene.windows.settingsShown, (QList<std::optional<SettingsPane>> {SettingsPane::Providers}));
        QVERIFY(welcome.scene.windows.closed.isEmpty());
        QCOMPARE(view->step(), OnboardingStep::Model);
    }

    void getAKeyOpensThePickedProvidersPage()
    {
        WelcomeScene welcome;
        OnboardingView* view = nullptr;
        const auto window = welcome.guide(&view);
        ModelStep* step = modelStep(view);
        for (LinkButton* button : step->findChildren<LinkButton*>()) {
            if (button->text() == QStringLiteral("Get a key"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(welcome.opener.openedUrls.size(), 1);
        QCOMPARE(welcome.opener.openedUrls.first(),
            *welcome.scene.state.providers().definition(QStringLiteral("openai"))->keyHelpURL);
    }
};

QTEST_MAIN(ModelStepTest)
#include "test_model_step.moc"
