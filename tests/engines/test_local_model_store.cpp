// The local model store: listing what is on disk, models added from files, deleting, and the
// files it never touches.

#include "core/UserDefaults.h"
#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "support/FileInspection.h"
#include "support/TestModels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <nlohmann/json.hpp>

using namespace scrivlet;
using Kind = LocalModelStore::State::Kind;

namespace {

// Lets a test wait for the coroutine: done turns true only once the deletion has finished. done
// and store are references, so both must outlive the coroutine, while id is taken by value because
// the frame needs a copy of its own.
QCoro::Task<> deleteThenMark(bool& done, LocalModelStore& store, QString id)
{
    co_await store.deleteModel(std::move(id));
    done = true;
}

QCoro::Task<> preloadThenMark(bool& done, LlamaRuntime& runtime, QString path)
{
    co_await runtime.preload(std::move(path), QStringLiteral("Tiny"));
    done = true;
}

// Replaces an existing file and reports success only if the whole content was accepted. The
// default bytes are just the GGUF mark, enough for a check that does not load the model.
bool writeFile(const QString& path, const QByteArray& bytes = "GGUF")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Every test has its own temporary folder, settings and runtime. The store reads the settings and
// looks through its folder while it is constructed, so files or settings that it should find at
// start must be in place before makeStore. A second store over the same folder and settings stands
// for a restart of the application.
class TestLocalModelStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LlamaRuntime> m_runtime;

    // Only names the folder. The store creates it, so a test that plants a file there first has to
    // call mkpath itself.
    QString modelsFolder() const { return m_folder->filePath(QStringLiteral("Models")); }
    QString userFile(const QString& name) const { return m_folder->filePath(name); }

    // The store gets the defaults by reference and the runtime as a plain pointer, and owns
    // neither. It must be gone before cleanup() runs, which holds as long as a test keeps it in a
    // local variable.
    std::unique_ptr<LocalModelStore> makeStore(QList<LocalModelInfo> catalog = LocalModelInfo::catalog())
    {
        return std::make_unique<LocalModelStore>(*m_defaults, modelsFolder(), std::move(catalog), m_runtime.get());
    }

    // The returned task is dropped, but the coroutine runs on while QTRY_VERIFY turns the event
    // loop. Unless that wait times out, the deletion has finished on return and callers can check
    // files and states at once.
    void deleteModel(LocalModelStore& store, const QString& id)
    {
        bool done = false;
        deleteThenMark(done, store, id);
        QTRY_VERIFY(done);
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no file or setting
    // carries over from one case to the next.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath(QStringLiteral("defaults.json")));
        m_runtime = std::make_unique<LlamaRuntime>();
    }

    // The reverse order of init(): the folder goes last, because QTemporaryDir deletes its
    // contents and defaults.json lies inside.
    void cleanup()
    {
        m_runtime.reset();
        m_defaults.reset();
        m_folder.reset();
    }

    void freshStoreHasNothingInstalled()
    {
        const auto store = makeStore();
        QVERIFY(QDir(modelsFolder()).exists());
        // Private like every other folder of ours: what models a user keeps is theirs alone.
        QCOMPARE(QFileInfo(modelsFolder()).permissions()
                & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteGroup
                    | QFile::WriteOther),
            QFile::Permissions());
        for (const LocalModelInfo& model : LocalModelInfo::catalog())
            QCOMPARE(store->state(model.id), LocalModelStore::State::notDownloaded());
        QVERIFY(store->downloadedModels().isEmpty());
        QVERIFY(store->customModels().isEmpty());
        // An unknown id is answered like a model that is not installed, not treated as an error.
        QCOMPARE(store->state(QStringLiteral("no-such-model")), LocalModelStore::State::notDownloaded());
        QCOMPARE(store->path(QStringLiteral("no-such-model")), std::nullopt);
    }

    void startRemovesLeftoverWaitingFilesAndFindsInstalledModels()
    {
        const LocalModelInfo& first = LocalModelInfo::catalog().first();
        QVERIFY(QDir().mkpath(modelsFolder()));
        // One leftover is hidden and named after a catalog id, the other is plain and matches no
        // model. Both must go, so the clean-up cannot rely on the ids it knows.
        const QString leftover = modelsFolder() + QStringLiteral("/.") + first.id + QStringLiteral(".partial");
        QVERIFY(writeFile(leftover));
        QVERIFY(writeFile(modelsFolder() + QStringLiteral("/other.partial")));
        QVERIFY(writeFile(modelsFolder() + QLatin1Char('/') + first.fileName, "model bytes"));

        const auto store = makeStore();
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(!QFile::exists(modelsFolder() + QStringLiteral("/other.partial")));
        QCOMPARE(store->state(first.id), LocalModelStore::State::downloaded());
        QCOMPARE(store->downloadedModels(), QList<LocalModelInfo> {first});
        QCOMPARE(store->path(first.id), modelsFolder() + QLatin1Char('/') + first.fileName);
        QCOMPARE(store->downloadedFileSizes().size(), 1);
        // The text planted above is 11 bytes long: the size comes from the disk, not from the
        // sizeBytes of the catalog row.
        QCOMPARE(store->downloadedFileSizes().first().second, 11);
    }

    void addCustomModel_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        // The extension is matched without regard to case and dropped from the name. Dashes and
        // underscores become spaces, while letters keep their case.
        QTest::newRow("upper-case extension") << "MODEL.GGUF" << true << "MODEL";
        QTest::newRow("dashes and underscores") << "my_model-q4.gguf" << true << "my model q4";
        QTest::newRow("another kind of file") << "model.bin" << false << "";
    }

    void addCustomModel()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        const auto store = makeStore();
        int changes = 0;
        store->setOnChange([&] { ++changes; });
        // These five bytes lack the GGUF mark, so a file is not accepted or refused by its
        // contents.
        QVERIFY(writeFile(userFile(fileName), "12345"));

        const std::optional<LocalModelInfo> model = store->addCustomModel(userFile(fileName));
        QCOMPARE(model.has_value(), accepted);
        QCOMPARE(changes, accepted ? 1 : 0);
        // A refused file must leave no trace in the list or the settings. The return also keeps
        // the lines below from reading an empty optional.
        if (!accepted) {
            QVERIFY(store->customModels().isEmpty());
            QVERIFY(!m_defaults->contains(QStringLiteral("models.custom.v1")));
            return;
        }
        QVERIFY(QRegularExpression(QStringLiteral("^file-[0-9a-f]{8}$")).match(model->id).hasMatch());
        QCOMPARE(model->name, name);
        QCOMPARE(model->fileName, fileName);
        QCOMPARE(model->sizeBytes, 5);
        QCOMPARE(model->strength, QStringLiteral("Added from a file"));
        QVERIFY(model->isCustom);
        QCOMPARE(store->state(model->id), LocalModelStore::State::downloaded());
        // The model is used where the user keeps it, not copied into the Models folder.
        // downloadedModels lists it, but downloadedFileSizes does not.
        QCOMPARE(store->path(model->id), userFile(fileName));
        QCOMPARE(store->downloadedModels(), QList<LocalModelInfo> {*model});
        QVERIFY(store->downloadedFileSizes().isEmpty());

        // A new store reads the added model back from the settings.
        const auto reopened = makeStore();
        QCOMPARE(reopened->customModels(), QList<LocalModelInfo> {*model});
        QCOMPARE(reopened->state(model->id), LocalModelStore::State::downloaded());
    }

    void theSamePathTwiceGivesTheFirstModel()
    {
        const auto store = makeStore();
        QVERIFY(writeFile(userFile(QStringLiteral("a.gguf"))));
        const std::optional<LocalModelInfo> first = store->addCustomModel(userFile(QStringLiteral("a.gguf")));
        QVERIFY(first);
        // Adding a known path is not a failure: it hands back the existing entry, and the list
        // stays at one.
        QCOMPARE(store->addCustomModel(userFile(QStringLiteral("a.gguf"))), first);
        QCOMPARE(store->customModels().size(), 1);
    }

    void aMovedAddedFileIsNoticedByRefresh()
    {
        const auto store = makeStore();
        QVERIFY(writeFile(userFile(QStringLiteral("a.gguf"))));
        const LocalModelInfo model = store->addCustomModel(userFile(QStringLiteral("a.gguf"))).value();
        QVERIFY(QFile::rename(userFile(QStringLiteral("a.gguf")), userFile(QStringLiteral("b.gguf"))));
        // States are remembered, not looked up on demand: the renamed file counts as downloaded
        // until refreshStates() checks the disk again.
        QCOMPARE(store->state(model.id), LocalModelStore::State::downloaded());
        store->refreshStates();
        QCOMPARE(store->state(model.id), LocalModelStore::State::notDownloaded());
    }

    void deletingAnAddedModelKeepsItsFile()
    {
        const auto store = makeStore();
        QVERIFY(writeFile(userFile(QStringLiteral("a.gguf"))));
        const LocalModelInfo model = store->addCustomModel(userFile(QStringLiteral("a.gguf"))).value();
        int changes = 0;
        store->setOnChange([&] { ++changes; });

        deleteModel(*store, model.id);
        QVERIFY(QFile::exists(userFile(QStringLiteral("a.gguf"))));
        QVERIFY(store->customModels().isEmpty());
        // The entry must be gone altogether. Asking state() would not show this, since it answers
        // notDownloaded for unknown ids too.
        QVERIFY(!store->states().contains(model.id));
        QCOMPARE(store->path(model.id), std::nullopt);
        QCOMPARE(changes, 1);
        // An empty list is saved instead of the key being removed, and the stored path goes
        // together with the model.
        QCOMPARE(m_defaults->data(QStringLiteral("models.custom.v1")), QByteArray("[]"));
        QCOMPARE(m_defaults->stringDictionary(QStringLiteral("models.customPaths.v1")), (QMap<QString, QString> {}));
    }

    void deletingACatalogModelRemovesItsFile()
    {
        const LocalModelInfo& first = LocalModelInfo::catalog().first();
        QVERIFY(QDir().mkpath(modelsFolder()));
        const QString file = modelsFolder() + QLatin1Char('/') + first.fileName;
        QVERIFY(writeFile(file));
        const auto store = makeStore();
        int changes = 0;
        store->setOnChange([&] { ++changes; });

        deleteModel(*store, first.id);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(store->state(first.id), LocalModelStore::State::notDownloaded());
        QCOMPARE(changes, 1);

        // An unknown id finishes normally but announces no change, so the count stays at 1.
        deleteModel(*store, QStringLiteral("no-such-model"));
        QCOMPARE(changes, 1);
    }

    // Stored data cannot point the store at files outside the models folder.
    void storedNamesWithPathsTouchNoFile()
    {
        const QString outside = userFile(QStringLiteral("keep.gguf"));
        QVERIFY(writeFile(outside));
        LocalModelInfo catalogRow = LocalModelInfo::catalog().first();
        // Seen from the Models folder this name leads to the very file planted above, so a store
        // that followed it would delete that file below.
        catalogRow.fileName = QStringLiteral("../keep.gguf");
        // An added model whose path entry went missing, with a name that climbs out of the folder.
        LocalModelInfo added = catalogRow;
        // Keeps the form addCustomModel gives, file- and eight hexadecimal digits. An id that is a
        // path would have the whole list refused as unreadable, and the file name would go
        // untested.
        added.id = QStringLiteral("file-0badf00d");
        added.downloadURL.reset();
        added.sha256.reset();
        added.isCustom = true;
        const std::string stored = OrderedJson::array({added.toJson()}).dump();
        m_defaults->setData(QStringLiteral("models.custom.v1"), QByteArray::fromStdString(stored));

        const auto store = makeStore({catalogRow});
        // The model itself is accepted; only its location is refused.
        QCOMPARE(store->customModels().size(), 1);
        QCOMPARE(store->path(catalogRow.id), std::nullopt);
        QCOMPARE(store->path(added.id), std::nullopt);
        QCOMPARE(store->state(added.id), LocalModelStore::State::notDownloaded());

        deleteModel(*store, catalogRow.id);
        deleteModel(*store, added.id);
        QVERIFY(QFile::exists(outside));
        QVERIFY(store->customModels().isEmpty());
    }

    void unreadableStoredModelsAreKeptAside_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("entry");
        // A complete catalog row except for its id, so the JSON and the other fields read well and
        // the id alone is the reason for refusing it.
        LocalModelInfo climbing = LocalModelInfo::catalog().first();
        climbing.id = QStringLiteral("/../../../x");
        climbing.isCustom = true;
        const QByteArray climbingModels
            = QByteArray::fromStdString(OrderedJson::array({climbing.toJson()}).dump()).toBase64();
        // The settings file keeps binary values as base64 text beside a type tag. The rows can
        // therefore fail at different depths: the tag, the base64, the JSON inside it, or the id
        // of a model.
        const auto dataEntry = [](const QByteArray& base64) {
            return QByteArray(R"({"type": "data", "value": ")") + base64 + QByteArray(R"("})");
        };
        QTest::newRow("models: not JSON") << "models.custom.v1" << dataEntry(QByteArray("[{").toBase64());
        QTest::newRow("models: broken base64") << "models.custom.v1" << dataEntry("{not base64}");
        QTest::newRow("models: an id that is a path") << "models.custom.v1" << dataEntry(climbingModels);
        QTest::newRow("models: not a data value")
            << "models.custom.v1" << QByteArray(R"({"type": "bool", "value": true})");
        QTest::newRow("paths: a list") << "models.customPaths.v1"
                                       << QByteArray(R"({"type": "stringList", "value": ["/home/me/a.gguf"]})");
    }

    // A stored value that does not read leaves no added models (or no paths) and is kept aside as
    // it was stored before the next save replaces it.
    void unreadableStoredModelsAreKeptAside()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, entry);
        // The old object goes first so that it cannot write over the file planted by hand; the new
        // one then starts from that file.
        m_defaults.reset();
        const QString defaultsPath = m_folder->filePath(QStringLiteral("defaults.json"));
        QFile file(defaultsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"" + key.toUtf8() + "\": " + entry + "}");
        file.close();
        m_defaults = std::make_unique<UserDefaults>(defaultsPath);

        const auto store = makeStore();
        QVERIFY(store->customModels().isEmpty());
        QVERIFY(writeFile(userFile(QStringLiteral("mine.gguf"))));
        // Adding a model saves the added models and their paths again, the moment at which an
        // unreadable value would be lost.
        QVERIFY(store->addCustomModel(userFile(QStringLiteral("mine.gguf"))));
        // Brings pending changes to disk before the file is read back.
        m_defaults->flush();

        const QByteArray written = test::contentsOf(defaultsPath);
        const nlohmann::json stored = nlohmann::json::parse(written.cbegin(), written.cend());
        const nlohmann::json planted = nlohmann::json::parse(entry.cbegin(), entry.cend());
        QStringList aside;
        // Compares parsed JSON, so spacing and key order do not matter. The copy's name must start
        // with the key it came from, and exactly one such copy may exist.
        for (const auto& [name, value] : stored.items()) {
            if (QString::fromStdString(name).startsWith(key + QStringLiteral(".unreadable-")) && value == planted)
                aside.append(QString::fromStdString(name));
        }
        QCOMPARE(aside.size(), 1);
        QCOMPARE(makeStore()->customModels().size(), 1);
    }

    void deletingTheLoadedModelUnloadsItFirst()
    {
        runOnProcessors();
        LocalModelInfo row = LocalModelInfo::catalog().first();
        QVERIFY(QDir().mkpath(modelsFolder()));
        const QString file = modelsFolder() + QLatin1Char('/') + row.fileName;
        // The runtime needs a model it can really load. This is a copy, so the deletion cannot hit
        // the shared test model.
        QVERIFY(QFile::copy(sharedTestModel(), file));
        const auto store = makeStore({row});
        QSignalSpy loadedChanges(store.get(), &LocalModelStore::loadedPathChanged);

        bool loaded = false;
        preloadThenMark(loaded, *m_runtime, file);
        QTRY_VERIFY(loaded);
        // The store may learn of the load only after the preload has finished, so the test waits
        // instead of comparing once.
        QTRY_COMPARE(store->loadedPath(), file);

        deleteModel(*store, row.id);
        // Compared without waiting: the runtime must have let go of the model by the time the
        // deletion finishes, while the path the store reports may follow a little later.
        QCOMPARE(m_runtime->loadedPath(), std::nullopt);
        QTRY_COMPARE(store->loadedPath(), std::nullopt);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(store->state(row.id), LocalModelStore::State::notDownloaded());
    }
};

QTEST_GUILESS_MAIN(TestLocalModelStore)
#include "test_local_model_store.moc"
