#include "engines/LocalModelCatalog.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "memory/HistoryStore.h"
#include "memory/MemoryStore.h"
#include "memory/StatsStore.h"
#include "model/Preferences.h"
#include "settings/SettingsScene.h"
#include "settings/memory/PrivacyFlow.h"
#include "settings/memory/PrivacyPane.h"
#include "support/Screenshots.h"
#include "support/SetAsideCopies.h"
#include "ui/AccentButton.h"
#include "ui/RowText.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

const QString llamaID = QStringLiteral("llama-3.2-3b-instruct");

// The Privacy pane over a settings scene whose history and memory files sit in a folder of their
// own ("data/"), so a test can take that folder away.
struct PrivacyScene
{
    PrivacyScene()
        : scene {.adjustLocations = [this](AppStateLocations& locations) {
            QDir(folder.path()).mkpath(QStringLiteral("data"));
            locations.historyFilePath = historyPath();
            locations.memoryFilePath = memoryPath();
        }}
    { }

    QString historyPath() const { return folder.filePath(QStringLiteral("data/recent-fixes.json")); }
    QString memoryPath() const { return folder.filePath(QStringLiteral("data/memory.json")); }

    PrivacyPane& open()
    {
        pane = new PrivacyPane(PrivacyServices::of(scene.context));
        window = SettingsScene::window(pane, QSize(760, 1180));
        return *pane;
    }

    void addFix(const QString& app)
    {
        scene.state.history().add(FixRecord {.id = QUuid::createUuid(),
                                      .date = scene.clock.now(),
                                      .actionID = QStringLiteral("fix"),
                                      .actionName = QStringLiteral("Fix"),
                                      .appName = app,
                                      .engineName = QStringLiteral("Local"),
                                      .original = QStringLiteral("teh"),
                                      .result = QStringLiteral("the")},
            7);
        scene.state.stats().record(1, true);
    }

    void addMemory(const QString& text) { scene.state.memory().add(text, MemoryKind::About, std::nullopt, false); }

    // Puts a catalog model's file in the scene's models folder, as a finished download.
    void installCatalogModel(const QString& id)
    {
        const QString models = QDir(scene.folder.path()).filePath(QStringLiteral("Models"));
        QDir().mkpath(models);
        for (const LocalModelInfo& model : LocalModelInfo::catalog()) {
            if (model.id == id) {
                QFile file(models + QLatin1Char('/') + model.fileName);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        scene.state.models().refreshStates();
    }

    RowText* row(const QString& title) const
    {
        for (RowText* text : pane->findChildren<RowText*>()) {
            if (text->title() == title)
                return text;
        }
        return nullptr;
    }

    AccentButton* button(const QString& name) const
    {
        for (AccentButton* candidate : pane->findChildren<AccentButton*>()) {
            if (candidate->accessibleName() == name)
                return candidate;
        }
        return nullptr;
    }

    QStringList labels() const
    {
        QStringList texts;
        for (QLabel* label : pane->findChildren<QLabel*>()) {
            if (label->isVisibleTo(pane))
                texts.append(label->text());
        }
        return texts;
    }

    QTemporaryDir folder;
    SettingsScene scene;
    PrivacyPane* pane = nullptr;
    std::unique_ptr<Themed> window;
};

} // namespace

class PrivacyPaneTest : public QObject
{
    Q_OBJECT

private slots:
    void theTextsFollowTheStores()
    {
        PrivacyScene privacy;
        PrivacyPane& pane = privacy.open();
        QCOMPARE(pane.flow()->nodeTexts(),
            QStringList({QStringLiteral("Your selection, in your app"), QStringLiteral("Your model, not chosen yet"),
                QStringLiteral("Fixed text, back in your app")}));
        bool promised = false;
        for (QWidget* widget : pane.findChildren<QWidget*>())
            promised = promised
                || widget->accessibleName() == QStringLiteral("0 bytes of your text sent to Scrivlet. Ever.");
        QVERIFY(promised);
        const QStringList labels = privacy.labels();
        for (const QString& fact :
            {QStringLiteral("None. There’s nothing to sign in to."), QStringLiteral("Always skipped"),
                QStringLiteral("On this computer. Only what fits a request goes with it"),
                QStringLiteral("Only for model downloads, update checks, messages you send to support, and the "
                               "provider you pick")})
            QVERIFY2(labels.contains(fact), qPrintable(fact));

        QCOMPARE(privacy.row(QStringLiteral("0 recent fixes"))->detail(),
            QStringLiteral("0 fixes since you installed Scrivlet."));
        QVERIFY(!privacy.button(QStringLiteral("Clear Recent Fixes Now"))->isEnabled());
        QTest::mouseClick(privacy.button(QStringLiteral("Show Recent Fixes")), Qt::LeftButton);
        QCOMPARE(privacy.scene.windows.shown, QStringList({QStringLiteral("history")}));
        QCOMPARE(
            privacy.row(QStringLiteral("Nothing remembered"))->detail(), QStringLiteral("Learning from fixes is off."));
        QVERIFY(!privacy.button(QStringLiteral("Clear Memory Now"))->isEnabled());
        QTest::mouseClick(privacy.button(QStringLiteral("Show Memory")), Qt::LeftButton);
        QCOMPARE(privacy.scene.windows.settingsShown, QList<std::optional<SettingsPane>>({SettingsPane::Memory}));
        QCOMPARE(privacy.row(QStringLiteral("Provider keys"))->detail(), QStringLiteral("No keys saved."));
        QVERIFY(!privacy.button(QStringLiteral("Remove All Keys…"))->isEnabled());

        privacy.addFix(QStringLiteral("Slack"));
        QCOMPARE(pane.flow()->nodeTexts().first(), QStringLiteral("Your selection, in Slack"));
        QCOMPARE(pane.flow()->nodeTexts().last(), QStringLiteral("Fixed text, back in Slack"));
        QCOMPARE(privacy.row(QStringLiteral("1 recent fix"))->detail(),
            QStringLiteral("1 fixes since you installed Scrivlet."));
        QVERIFY(privacy.button(QStringLiteral("Clear Recent Fixes Now"))->isEnabled());
        privacy.addMemory(QStringLiteral("I write for a design team."));
        privacy.scene.state.prefs().setLearnFromFixes(true);
        QCOMPARE(privacy.row(QStringLiteral("1 memory on this computer"))->detail(),
            QStringLiteral("Learning from the fixes you replace."));
        privacy.addMemory(QStringLiteral("I live in Lisbon."));
        QVERIFY(privacy.row(QStringLiteral("2 memories on this computer")));
        QVERIFY(privacy.button(QStringLiteral("Clear Memory Now"))->isEnabled());
        QCOMPARE(
            privacy.scene.state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")), std::nullopt);
        QCOMPARE(privacy.row(QStringLiteral("Provider keys"))->detail(),
            QStringLiteral("1 saved encrypted on this computer. Sent only to their own provider."));
        QVERIFY(privacy.button(QStringLiteral("Remove All Keys…"))->isEnabled());
    }

    void theRetentionPickerShowsTheStoredPeriod_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("detail");
        QTest::newRow("don't keep") << qint64(0) << 0 << QStringLiteral("Nothing is kept after a fix.");
        QTest::newRow("1 day") << qint64(1) << 1 << QStringLiteral("Kept on this computer for 1 day, never synced.");
        QTest::newRow("7 days") << qint64(7) << 2 << QStringLiteral("Kept on this computer for 7 days, never synced.");
        QTest::newRow("30 days") << qint64(30) << 3
                                 << QStringLiteral("Kept on this computer for 30 days, never synced.");
        QTest::newRow("14 days: no option, kept")
            << qint64(14) << -1 << QStringLiteral("Kept on this computer for 14 days, never synced.");
    }

    void theRetentionPickerShowsTheStoredPeriod()
    {
        QFETCH(qint64, days);
        QFETCH(int, index);
        QFETCH(QString, detail);
        PrivacyScene privacy;
        privacy.scene.state.prefs().setHistoryRetentionDays(days);
        PrivacyPane& pane = privacy.open();
        QCOMPARE(pane.retentionPicker()->currentIndex(), index);
        // A period no option offers shows in place of a choice.
        QCOMPARE(pane.retentionPicker()->placeholderText(), index < 0 ? QStringLiteral("For 14 days") : QString());
        QCOMPARE(privacy.row(QStringLiteral("Keep recent fixes"))->detail(), detail);
        // Redrawing for another store's change writes nothing.
        privacy.addFix(QStringLiteral("Mail"));
        QCOMPARE(privacy.scene.state.prefs().historyRetentionDays(), days);
        QCOMPARE(pane.retentionPicker()->currentIndex(), index);
    }

    void choosingAPeriodWritesIt()
    {
        PrivacyScene privacy;
        PrivacyPane& pane = privacy.open();
        QCOMPARE(pane.retentionPicker()->accessibleName(), QStringLiteral("Keep recent fixes"));
        QCOMPARE(pane.retentionPicker()->itemText(0), QStringLiteral("Don’t keep"));
        QTest::keyClick(pane.retentionPicker(), Qt::Key_Down);
        QCOMPARE(privacy.scene.state.prefs().historyRetentionDays(), 30);
        QCOMPARE(privacy.row(QStringLiteral("Keep recent fixes"))->detail(),
            QStringLiteral("Kept on this computer for 30 days, never synced."));
        QTest::keyClick(pane.retentionPicker(), Qt::Key_Home);
        QCOMPARE(privacy.scene.state.prefs().historyRetentionDays(), 0);
    }

    // Each clearing asks first; a cancelled one changes nothing; a confirmed one leaves no file
    // and no copy of an unreadable one, and nothing comes back at the next start.
    void clearingsAskFirstAndLeaveNothingBehind()
    {
        PrivacyScene privacy;
        QVERIFY(test::plantEarlierCopies(privacy.historyPath()));
        QVERIFY(test::plantEarlierCopies(privacy.memoryPath()));
        privacy.addFix(QStringLiteral("Mail"));
        privacy.addFix(QStringLiteral("Slack"));
        privacy.addMemory(QStringLiteral("I write for a design team."));
        privacy.open();
        ScriptedConfirmations& confirmations = privacy.scene.confirmations;

        confirmations.confirms = false;
        QTest::mouseClick(privacy.button(QStringLiteral("Clear Recent Fixes Now")), Qt::LeftButton);
        QTest::mouseClick(privacy.button(QStringLiteral("Clear Memory Now")), Qt::LeftButton);
        QCOMPARE(confirmations.asked,
            QList<ConfirmationRequest>({{QStringLiteral("Clear recent fixes?"),
                                            QStringLiteral("Every saved fix is removed from this computer."),
                                            QStringLiteral("Clear Recent Fixes")},
                {QStringLiteral("Forget everything Scrivlet remembers?"),
                    QStringLiteral("Every memory is removed from this computer."),
                    QStringLiteral("Forget Everything")}}));
        QCOMPARE(privacy.scene.state.history().records().size(), 2);
        QCOMPARE(privacy.scene.state.memory().items().size(), 1);

        confirmations.confirms = true;
        QTest::mouseClick(privacy.button(QStringLiteral("Clear Recent Fixes Now")), Qt::LeftButton);
        QVERIFY(privacy.row(QStringLiteral("0 recent fixes")));
        QCOMPARE(privacy.row(QStringLiteral("0 recent fixes"))->detail(),
            QStringLiteral("2 fixes since you installed Scrivlet."));
        QVERIFY(!privacy.button(QStringLiteral("Clear Recent Fixes Now"))->isEnabled());
        QVERIFY(!QFileInfo::exists(privacy.historyPath()));
        QVERIFY(test::setAsideCopies(privacy.historyPath()).isEmpty());
        QVERIFY(HistoryStore(privacy.historyPath(), privacy.scene.clock).records().isEmpty());

        QTest::mouseClick(privacy.button(QStringLiteral("Clear Memory Now")), Qt::LeftButton);
        QCOMPARE(
            privacy.row(QStringLiteral("Nothing remembered"))->detail(), QStringLiteral("Learning from fixes is off."));
        QVERIFY(!privacy.button(QStringLiteral("Clear Memory Now"))->isEnabled());
        QVERIFY(!QFileInfo::exists(privacy.memoryPath()));
        QVERIFY(test::setAsideCopies(privacy.memoryPath()).isEmpty());
        QVERIFY(MemoryStore(privacy.memoryPath(), nullptr, privacy.scene.clock).items().isEmpty());
    }

    // A clearing the disk refused is told under its card until one succeeds; the counts stay, as
    // the file still holds them.
    void aRefusedClearingIsShownUnderItsCard()
    {
        PrivacyScene privacy;
        privacy.addFix(QStringLiteral("Mail"));
        privacy.addMemory(QStringLiteral("I write for a design team."));
        PrivacyPane& pane = privacy.open();
        QVERIFY(test::blockFolder(privacy.historyPath()));
        QTest::mouseClick(privacy.button(QStringLiteral("Clear Recent Fixes Now")), Qt::LeftButton);
        QTest::mouseClick(privacy.button(QStringLiteral("Clear Memory Now")), Qt::LeftButton);
        QVERIFY(test::restoreFolder(privacy.historyPath()));
        QVERIFY(privacy.row(QStringLiteral("1 recent fix")));
        QVERIFY(privacy.row(QStringLiteral("1 memory on this computer")));
        QVERIFY(
            pane.historyFailure()->startsWith(QStringLiteral("Couldn’t clear the recent fixes. Could not remove “")));
        QVERIFY(pane.memoryFailure()->startsWith(QStringLiteral("Couldn’t forget your memories. Could not remove “")));
        QVERIFY(privacy.labels().contains(*pane.historyFailure()));
        QVERIFY(privacy.labels().contains(*pane.memoryFailure()));

        QTest::mouseClick(privacy.button(QStringLiteral("Clear Recent Fixes Now")), Qt::LeftButton);
        QTest::mouseClick(privacy.button(QStringLiteral("Clear Memory Now")), Qt::LeftButton);
        QCOMPARE(privacy.row(QStringLiteral("0 recent fixes"))->detail(),
            QStringLiteral("1 fixes since you installed Scrivlet."));
        QCOMPARE(
            privacy.row(QStringLiteral("Nothing remembered"))->detail(), QStringLiteral("Learning from fixes is off."));
        QVERIFY(!pane.historyFailure() && !pane.memoryFailure());
        for (const QString& label : privacy.labels())
            QVERIFY(!label.startsWith(QStringLiteral("Couldn’t")));
    }

    // Keys the disk will not delete stay saved and in use: the card still counts them, the default
    // stays on its provider, and the failure is told under the card.
    void aRefusedKeyRemovalIsShownAndChangesNothing()
    {
        PrivacyScene privacy;
        AppState& state = privacy.scene.state;
        QCOMPARE(state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")), std::nullopt);
        const EngineChoice cloud = EngineChoice::provider(QStringLiteral("openai"), QStringLiteral("gpt-4.1"));
        state.prefs().setDefaultEngine(cloud);
        const QString keyFile = privacy.scene.folder.filePath(QStringLiteral("provider-keys"));
        PrivacyPane& pane = privacy.open();

        QVERIFY(test::blockFolder(keyFile));
        QTest::mouseClick(privacy.button(QStringLiteral("Remove All Keys…")), Qt::LeftButton);
        QVERIFY(test::restoreFolder(keyFile));
        QCOMPARE(privacy.row(QStringLiteral("Provider keys"))->detail(),
            QStringLiteral("1 saved encrypted on this computer. Sent only to their own provider."));
        QVERIFY(privacy.button(QStringLiteral("Remove All Keys…"))->isEnabled());
        QCOMPARE(state.prefs().defaultEngine(), std::optional(cloud));
        QVERIFY(pane.keysFailure());
        QVERIFY2(pane.keysFailure()->startsWith(QStringLiteral("Your API keys couldn’t be removed.")),
            qPrintable(*pane.keysFailure()));
        QVERIFY(privacy.labels().contains(*pane.keysFailure()));

        QTest::mouseClick(privacy.button(QStringLiteral("Remove All Keys…")), Qt::LeftButton);
        QCOMPARE(privacy.row(QStringLiteral("Provider keys"))->detail(), QStringLiteral("No keys saved."));
        QVERIFY(!pane.keysFailure());
        for (const QString& label : privacy.labels())
            QVERIFY(!label.startsWith(QStringLiteral("Your API keys couldn’t")));
    }

    void removingKeysMovesAProviderDefault_data()
    {
        QTest::addColumn<bool>("localModel");
        QTest::addColumn<bool>("providerDefault"); // else the installed local model is the default
        QTest::addColumn<bool>("localAfter"); // else none
        QTest::newRow("cloud default, a local model: the local model") << true << true << true;
        QTest::newRow("cloud default, nothing else: none") << false << true << false;
        QTest::newRow("local default stays") << true << false << true;
    }

    void removingKeysMovesAProviderDefault()
    {
        QFETCH(bool, localModel);
        QFETCH(bool, providerDefault);
        QFETCH(bool, localAfter);
        PrivacyScene privacy;
        if (localModel)
            privacy.installCatalogModel(llamaID);
        AppState& state = privacy.scene.state;
        QCOMPARE(state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")), std::nullopt);
        QCOMPARE(state.providers().setKey(QStringLiteral("sk-ant-test"), QStringLiteral("anthropic")), std::nullopt);
        state.prefs().setDefaultEngine(providerDefault
                ? EngineChoice::provider(QStringLiteral("openai"), QStringLiteral("gpt-4.1"))
                : EngineChoice::local(llamaID));
        const QString keyFile = privacy.scene.folder.filePath(QStringLiteral("provider-keys"));
        QVERIFY(test::plantEarlierCopies(keyFile));
        PrivacyPane& pane = privacy.open();
        QCOMPARE(privacy.row(QStringLiteral("Provider keys"))->detail(),
            QStringLiteral("2 saved encrypted on this computer. Sent only to their own provider."));

        QTest::mouseClick(privacy.button(QStringLiteral("Remove All Keys…")), Qt::LeftButton);
        QCOMPARE(privacy.scene.confirmations.asked.last(),
            (ConfirmationRequest {QStringLiteral("Remove every provider key?"),
                QStringLiteral("They’re deleted from this computer. Providers stop working until you add a key again."),
                QStringLiteral("Remove All Keys")}));
        QVERIFY(state.providers().savedKeys().isEmpty());
        QVERIFY(!QFileInfo::exists(keyFile));
        QVERIFY(test::setAsideCopies(keyFile).isEmpty());
        QCOMPARE(privacy.row(QStringLiteral("Provider keys"))->detail(), QStringLiteral("No keys saved."));
        QVERIFY(!privacy.button(QStringLiteral("Remove All Keys…"))->isEnabled());
        const std::optional<EngineChoice> after
            = localAfter ? std::optional(EngineChoice::local(llamaID)) : std::nullopt;
        QCOMPARE(state.prefs().defaultEngine(), after);
        const QString engineNode = pane.flow()->nodeTexts()[1];
        if (localAfter)
            QCOMPARE(engineNode,
                state.describe(EngineChoice::local(llamaID)).shortName + QStringLiteral(", on this computer"));
        else
            QCOMPARE(engineNode, QStringLiteral("Your model, not chosen yet"));
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        {
            PrivacyScene privacy;
            privacy.open();
            writeLightAndDarkScreenshots(*privacy.window, QStringLiteral("privacy-pane-empty"));
        }
        {
            PrivacyScene privacy;
            privacy.installCatalogModel(llamaID);
            privacy.scene.state.prefs().setDefaultEngine(EngineChoice::local(llamaID));
            privacy.scene.state.prefs().setHistoryRetentionDays(14);
            privacy.scene.state.prefs().setLearnFromFixes(true);
            privacy.addFix(QStringLiteral("Thunderbird"));
            privacy.addFix(QStringLiteral("Slack"));
            privacy.addMemory(QStringLiteral("I write for a design team."));
            QCOMPARE(privacy.scene.state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")),
                std::nullopt);
            privacy.open();
            writeLightAndDarkScreenshots(*privacy.window, QStringLiteral("privacy-pane-filled"));
            QVERIFY(test::blockFolder(privacy.historyPath()));
            QTest::mouseClick(privacy.button(QStringLiteral("Clear Recent Fixes Now")), Qt::LeftButton);
            QVERIFY(test::restoreFolder(privacy.historyPath()));
            writeLightAndDarkScreenshots(*privacy.window, QStringLiteral("privacy-pane-refused"));
        }
        {
            PrivacyScene privacy;
            QCOMPARE(privacy.scene.state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")),
                std::nullopt);
            privacy.scene.state.prefs().setDefaultEngine(EngineChoice::provider(QStringLiteral("openai"), QString()));
            privacy.open();
            writeLightAndDarkScreenshots(*privacy.window, QStringLiteral("privacy-pane-cloud"));
            const QString keyFile = privacy.scene.folder.filePath(QStringLiteral("provider-keys"));
            QVERIFY(test::blockFolder(keyFile));
            QTest::mouseClick(privacy.button(QStringLiteral("Remove All Keys…")), Qt::LeftButton);
            QVERIFY(test::restoreFolder(keyFile));
            writeLightAndDarkScreenshots(*privacy.window, QStringLiteral("privacy-pane-keys-refused"));
        }
    }
};

QTEST_MAIN(PrivacyPaneTest)
#include "test_privacy_pane.moc"
