// The Models pane over a file server on 127.0.0.1: the rows' states from "Get" to "Downloaded",
// the failures, the radios, the memory badges, the delete dialogs, adding a file, the storage
// line, and loading and unloading a generated model.

#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "model/Preferences.h"
#include "platform/fake/FakeDesktopOpener.h"
#include "platform/fake/FakeSystemResources.h"
#include "settings/common/LinearProgress.h"
#include "settings/models/ModelRow.h"
#include "settings/models/ModelsPane.h"
#include "settings/models/StorageBar.h"
#include "support/LoopbackFileServer.h"
#include "support/LoopbackHttpServer.h"
#include "support/Screenshots.h"
#include "support/TestModels.h"
#include "ui/AccentButton.h"
#include "ui/FileChooser.h"
#include "ui/Pill.h"
#include "ui/RowText.h"
#include "ui/Switch.h"
#include "ui/SymbolButton.h"

#include "settings/SettingsScene.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace scrivlet;
using namespace scrivlet::testing;
using scrivlet::test::LoopbackFileServer;
using Kind = LocalModelStore::State::Kind;

namespace {

constexpr qint64 fileSize = 2 * 1024 * 1024;
constexpr qint64 gigabyte = 1LL << 30;

} // namespace

class TestModelsPane : public QObject
{
    Q_OBJECT

    QTemporaryDir m_served;
    QString m_digest;
    std::unique_ptr<LoopbackFileServer> m_server;
    // When set, serves the big model slowly and without end, announcing no size (the file server's
    // file is not the big model's size, so it would be refused).
    std::unique_ptr<test::LoopbackHttpServer> m_endless;
    FakeSystemResources m_resources;
    FakeSleepInhibitor m_inhibitor;
    FakeDesktopOpener m_opener;
    std::unique_ptr<SettingsScene> m_scene;
    std::unique_ptr<Themed> m_window;
    ModelsPane* m_pane = nullptr;

    QString servedFile() const { return m_served.filePath(QStringLiteral("served.gguf")); }

    QList<LocalModelInfo> catalog() const
    {
        return {
            {.id = "tiny",
                .name = "Tiny Test",
                .strength = "Small and quick",
                .downloadURL = QUrl(m_server->url()),
                .fileName = "tiny.gguf",
                .sizeBytes = fileSize,
                .sha256 = m_digest,
                .memoryGB = 1,
                .isRecommended = true,
                .colorHex = "4F8EF7"},
            {.id = "big",
                .name = "Big Test",
                .strength = "Large",
                .downloadURL = QUrl(m_endless ? m_endless->baseUrl() + "/big.gguf" : m_server->url("big.gguf")),
                .fileName = "big.gguf",
                .sizeBytes = 9'000'000'000,
                .sha256 = QString(64, QLatin1Char('0')),
                .memoryGB = 16,
                .colorHex = "E5655A"},
        };
    }

    LocalModelStore& models() { return m_scene->state.models(); }
    ModelRow* tiny() { return m_pane->row("tiny"); }

    void open()
    {
        m_window.reset();
        m_scene.reset(new SettingsScene {.adjustLocations = [this](AppStateLocations& locations) {
            locations.modelCatalog = catalog();
            locations.systemResources = &m_resources;
            locations.sleepInhibitor = &m_inhibitor;
        }});
        m_scene->context.opener = &m_opener;
        m_pane = new ModelsPane(ModelsServices::of(m_scene->context));
        m_window = SettingsScene::window(m_pane);
    }

    // A catalog model's file put in place as if downloaded.
    void install(const QString& fileName)
    {
        QFile::copy(servedFile(), models().directory() + "/" + fileName);
        models().refreshStates();
    }

private slots:
    void initTestCase()
    {
        m_digest = test::writePatternFile(servedFile(), fileSize);
        QVERIFY(!m_digest.isEmpty());
        QLocale::setDefault(QLocale::c());
    }

    void init()
    {
        m_server = std::make_unique<LoopbackFileServer>(servedFile());
        m_resources = FakeSystemResources();
        m_inhibitor = FakeSleepInhibitor();
        m_opener = FakeDesktopOpener();
        open();
    }

    void cleanup()
    {
        m_window.reset();
        m_scene.reset();
        m_server.reset();
        m_endless.reset();
    }

    void aModelGoesFromGetToDownloaded()
    {
        QCOMPARE(m_pane->rows().size(), 2);
        QVERIFY(tiny()->getButton()->isVisibleTo(m_pane));
        QCOMPARE(tiny()->getButton()->accessibleName(), "Download Tiny Test, 2 MB");
        QVERIFY(!tiny()->radio()->isEnabled());
        QCOMPARE(tiny()->radio()->toolTip(), "Download it first");
        QCOMPARE(tiny()->badges(), QStringList {"Recommended"});

        m_server->setDelayPerPiece(15ms);
        tiny()->getButton()->click();
        QVERIFY(tiny()->progressLabel()->isVisibleTo(m_pane));
        QVERIFY(tiny()->pauseButton()->isVisibleTo(m_pane));
        QVERIFY(tiny()->cancelButton()->isVisibleTo(m_pane));
        QVERIFY(!tiny()->getButton()->isVisibleTo(m_pane));
        QCOMPARE(m_inhibitor.held.size(), 1);
        QTRY_VERIFY(models().state("tiny").received > 0);
        QVERIFY(tiny()->progressLabel()->text().contains(" of 2.1 MB"));
        QVERIFY(!tiny()->progressBar()->isBusy());

        tiny()->pauseButton()->click();
        QCOMPARE(models().state("tiny").kind, Kind::Paused);
        QVERIFY(tiny()->progressLabel()->text().startsWith("Paused · "));
        QVERIFY(tiny()->resumeButton()->isVisibleTo(m_pane));
        QVERIFY(!tiny()->pauseButton()->isVisibleTo(m_pane));
        QVERIFY(m_inhibitor.held.isEmpty());
        const qint64 kept = models().state("tiny").received;

        // Checking shows while the file's digest is worked out.
        bool sawChecking = false;
        connect(&models(), &LocalModelStore::statesChanged, this, [&] {
            if (models().state("tiny").kind == Kind::Verifying)
                sawChecking = tiny()->checkingIndicator()->isVisibleTo(m_pane);
        });
        m_server->setDelayPerPiece(0ms);
        tiny()->resumeButton()->click();
        QCOMPARE(m_inhibitor.held.size(), 1);
        QTRY_COMPARE(models().state("tiny").kind, Kind::Downloaded);
        QVERIFY(sawChecking);
        QCOMPARE(m_server->rangeHeaders().last(), "bytes=" + QByteArray::number(kept) + "-");
        QVERIFY(m_inhibitor.held.isEmpty());
        QCOMPARE(tiny()->statePill()->text(), "Downloaded");
        QVERIFY(tiny()->deleteButton()->isVisibleTo(m_pane));
        QCOMPARE(tiny()->deleteButton()->toolTip(), "Delete to free up space");
        QCOMPARE(tiny()->deleteButton()->accessibleName(), "Delete Tiny Test");
        QVERIFY(tiny()->radio()->isEnabled());
        QCOMPARE(tiny()->radio()->toolTip(), "Use as the default model");
    }

    void cancelForgetsTheDownload()
    {
        m_server->setDelayPerPiece(20ms);
        tiny()->getButton()->click();
        QTRY_VERIFY(models().state("tiny").received > 0);
        tiny()->cancelButton()->click();
        QCOMPARE(models().state("tiny").kind, Kind::NotDownloaded);
        QVERIFY(tiny()->getButton()->isVisibleTo(m_pane));
        QVERIFY(m_inhibitor.held.isEmpty());
    }

    void failuresShowTheStoresMessageAndTryAgain_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // <mirror>: where the download comes from.
        QTest::newRow("damaged") << "damaged"
                                 << "The download from <mirror> was damaged on the way: its SHA-256 checksum doesn’t "
                                    "match. Please try again.";
        QTest::newRow("missing") << "404"
                                 << "The download stopped: The download server answered with an error (404).";
        QTest::newRow("no space") << "space"
                                  << "Not enough free space. Tiny Test needs 2 MB.";
    }

    void failuresShowTheStoresMessageAndTryAgain()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        m_server->setWrongBytes(failure == "damaged");
        m_server->setMissing(failure == "404");
        if (failure == "space")
            m_resources.freeBytes = 100'000;
        tiny()->getButton()->click();
        QTRY_COMPARE(models().state("tiny").kind, Kind::Failed);
        message.replace(QStringLiteral("<mirror>"), QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server->url()).port()));
        QCOMPARE(tiny()->failureLabel()->text(), message);
        QVERIFY(tiny()->failureLabel()->isVisibleTo(m_pane));
        QVERIFY(tiny()->tryAgainButton()->isVisibleTo(m_pane));
        QVERIFY(m_inhibitor.held.isEmpty());

        m_server->setWrongBytes(false);
        m_server->setMissing(false);
        m_resources.freeBytes = 100LL * 1000 * 1000 * 1000;
        tiny()->tryAgainButton()->click();
        QTRY_COMPARE(models().state("tiny").kind, Kind::Downloaded);
        QVERIFY(!tiny()->failureLabel()->isVisibleTo(m_pane));
    }

    void radiosMakeTheDefaultAndBadgesFollowTheMemory()
    {
        m_resources.memoryBytes = 8 * gigabyte - 100'000'000;
        open();
        QCOMPARE(m_pane->memoryNote()->text(), "This computer has 8 GB of memory.");
        QCOMPARE(m_pane->row("big")->badges(), QStringList {"Needs more memory"});
        QCOMPARE(tiny()->badges(), QStringList {"Recommended"});

        install("tiny.gguf");
        QVERIFY(tiny()->radio()->isEnabled());
        QVERIFY(!m_pane->row("big")->radio()->isEnabled());
        tiny()->radio()->click();
        QCOMPARE(m_scene->state.prefs().defaultEngine(), std::optional(EngineChoice::local("tiny")));
        QCOMPARE(tiny()->statePill()->text(), "In use");
        QVERIFY(tiny()->statePill()->hasDot());
        QVERIFY(tiny()->radio()->isChecked());
        // The default's radio stays clickable and stores the same choice again.
        tiny()->radio()->click();
        QCOMPARE(m_scene->state.prefs().defaultEngine(), std::optional(EngineChoice::local("tiny")));
    }

    void deletingAsksFirst()
    {
        install("tiny.gguf");
        const QString added = m_scene->folder.filePath("mine.gguf");
        QFile::copy(servedFile(), added);
        const LocalModelInfo mine = *models().addCustomModel(added);
        m_scene->state.prefs().setDefaultEngine(EngineChoice::local("tiny"));
        QCOMPARE(m_pane->rows().size(), 3);
        QCOMPARE(m_pane->row(mine.id)->deleteButton()->toolTip(), "Remove from the list");

        m_scene->confirmations.confirms = false;
        tiny()->deleteButton()->click();
        QCOMPARE(m_scene->confirmations.asked.last(),
            (ConfirmationRequest {
                "Delete Tiny Test?", "This frees up 2 MB. You can download it again any time.", "Delete Model"}));
        QCOMPARE(models().state("tiny").kind, Kind::Downloaded);

        m_scene->confirmations.confirms = true;
        tiny()->deleteButton()->click();
        QTRY_COMPARE(models().state("tiny").kind, Kind::NotDownloaded);
        QVERIFY(tiny()->getButton()->isVisibleTo(m_pane));
        QCOMPARE(m_scene->state.prefs().defaultEngine(), std::optional(EngineChoice::local("tiny")));

        m_pane->row(mine.id)->deleteButton()->click();
        QCOMPARE(m_scene->confirmations.asked.last(),
            (ConfirmationRequest {
                "Delete " + mine.name + "?", "The file stays where it is on your computer.", "Remove from List"}));
        QTRY_COMPARE(m_pane->rows().size(), 2);
        QVERIFY(QFile::exists(added));
    }

    void addingAFile()
    {
        const QString first = m_scene->folder.filePath("First-Model.GGUF");
        const QString second = m_scene->folder.filePath("second.gguf");
        QFile::copy(servedFile(), first);
        QFile::copy(servedFile(), second);

        FileChooser::setNextAnswer(std::nullopt); // cancelled
        m_pane->addFileButton()->click();
        QCOMPARE(FileChooser::lastRequest()->title, "Choose a GGUF model");
        QCOMPARE(FileChooser::lastRequest()->nameFilter, "GGUF model (*.gguf)");
        QCOMPARE(m_pane->rows().size(), 2);

        FileChooser::setNextAnswer(m_scene->folder.filePath("notes.txt")); // refused, silently
        m_pane->addFileButton()->click();
        QCOMPARE(m_pane->rows().size(), 2);
        QCOMPARE(m_scene->state.prefs().defaultEngine(), std::nullopt);

        FileChooser::setNextAnswer(first);
        m_pane->addFileButton()->click();
        QCOMPARE(m_pane->rows().size(), 3);
        const QString id = m_pane->rows().last()->modelID();
        QCOMPARE(m_scene->state.prefs().defaultEngine(), std::optional(EngineChoice::local(id)));
        QCOMPARE(models().loadedPath(), std::nullopt); // not loaded by adding
        QVERIFY(m_pane->rows().last()->badges().isEmpty());

        FileChooser::setNextAnswer(second);
        m_pane->addFileButton()->click();
        QCOMPARE(m_pane->rows().size(), 4);
        QCOMPARE(m_scene->state.prefs().defaultEngine(), std::optional(EngineChoice::local(id)));
    }

    void theStorageLine()
    {
        QCOMPARE(m_pane->usedLabel()->text(), "No models downloaded");
        QCOMPARE(m_pane->freeLabel()->text(), "100.0 GB free");
        QVERIFY(m_pane->storageBar()->entries().isEmpty());

        install("tiny.gguf");
        QCOMPARE(m_pane->usedLabel()->text(), "2.1 MB used");
        QCOMPARE(m_pane->storageBar()->entries(), (QList<StorageBar::Entry> {{"Tiny Test", "4F8EF7", fileSize}}));
        const QList<QRectF> segments = m_pane->storageBar()->segmentRects();
        QCOMPARE(segments.size(), 1);
        QCOMPARE(segments.first().width(), 3.0); // a tiny share, drawn at the narrowest
        QCOMPARE(m_pane->storageBar()->toolTipAt(segments.first().center()), "Tiny Test: 2.1 MB");

        m_resources.freeBytes = std::nullopt;
        m_window->hide();
        m_window->show(); // each show reads the stores again
        QCOMPARE(m_pane->freeLabel()->text(), "0 bytes free");

        m_pane->showFolderButton()->click();
        QCOMPARE(m_opener.revealedFiles, QList<QStringList> {{models().directory()}});
    }

    void theMemoryCard()
    {
        QComboBox* keep = m_pane->keepLoadedPicker();
        QCOMPARE(keep->currentText(), "For 15 minutes");
        QCOMPARE(keep->count(), 4);
        keep->activated(3);
        QCOMPARE(m_scene->state.prefs().keepModelLoadedMinutes(), 0);
        QVERIFY(m_pane->loadAtLaunchSwitch()->isChecked());
        m_pane->loadAtLaunchSwitch()->click();
        QCOMPARE(m_scene->state.prefs().loadModelAtLaunch(), false);
        QCOMPARE(m_pane->loadedModelText()->title(), "No model is loaded");
        QVERIFY(!m_pane->loadButton()->isVisibleTo(m_pane)); // no default
        QVERIFY(!m_pane->unloadButton()->isVisibleTo(m_pane));
    }

    void loadingAndUnloadingAGeneratedModel()
    {
        runOnProcessors(3);
        const QString path = sharedTestModel();
        FileChooser::setNextAnswer(path);
        m_pane->addModelFile();
        ModelRow* row = m_pane->rows().last();
        QVERIFY(m_pane->loadButton()->isVisibleTo(m_pane));
        m_pane->loadButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_pane->unloadButton()->isVisibleTo(m_pane), 20000);
        QCOMPARE(m_pane->loadedModelText()->title(), row->state().model.name + " is loaded");
        QCOMPARE(m_pane->loadedModelText()->detail(), std::optional<QString>("Ready to answer right away."));
        QCOMPARE(row->badges(), QStringList {"Loaded"});
        QVERIFY(!m_pane->loadButton()->isVisibleTo(m_pane));

        m_pane->unloadButton()->click();
        QTRY_COMPARE(m_pane->loadedModelText()->title(), "No model is loaded");
        QVERIFY(row->badges().isEmpty());
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        m_endless = std::make_unique<test::LoopbackHttpServer>();
        test::LoopbackResponse endless;
        endless.body = {{QByteArray(64 * 1024, 'x'), 200ms}};
        endless.framing = test::LoopbackResponse::Framing::Chunked;
        endless.ending = test::LoopbackResponse::Ending::Repeat;
        m_endless->respondWith(endless);
        open();
        install("tiny.gguf");
        m_scene->state.prefs().setDefaultEngine(EngineChoice::local("tiny"));
        m_pane->row("big")->getButton()->click();
        QTRY_VERIFY(models().state("big").received > 0);
        writeLightAndDarkScreenshots(*m_window, "models-pane");
        m_pane->row("big")->cancelButton()->click();

        // A long failure: the server ends its answer short of the model's size.
        test::LoopbackResponse shortFile;
        shortFile.body = {{QByteArray(64 * 1024, 'x')}};
        shortFile.framing = test::LoopbackResponse::Framing::Chunked;
        m_endless->respondWith(shortFile);
        m_pane->row("big")->getButton()->click();
        QTRY_COMPARE(models().state("big").kind, Kind::Failed);
        writeLightAndDarkScreenshots(*m_window, "models-pane-failed");
    }
};

QTEST_MAIN(TestModelsPane)
#include "test_models_pane.moc"
