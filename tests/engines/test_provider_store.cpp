/*
 * Tests the provider store against real files in a temporary folder and a fake of the older
 * keychain. Each store test builds a Fixture, acts on the store, and then checks what the store
 * reports, what reached the settings file and key file, and which signals or keychain calls were
 * made. Settings and the list of providers with a saved key go through UserDefaults, while the
 * keys themselves go to a separate file. Tests of stored or legacy data must put that data in
 * place first and then call open(), which replaces the store as a restart would. The last test
 * checks isLocalAddress on its own, without a store.
 */
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "platform/fake/KeychainFake.h"
#include "support/FileInspection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// These repeat the names the store uses in the settings file. Tests plant and read raw values
// under them, so a name changed on one side only makes the tests fail.
const QString savedKeysKey = "providers.savedKeys.v1";
const QString configsKey = "providers.configs.v1";
const QString customIDsKey = "providers.custom.v1";

// A provider store on its own settings file and key file, with a fake legacy keychain.
struct Fixture
{
    // Opens a store at once, on settings that are still empty in a fresh folder. A test that needs
    // earlier data changes the settings or legacyItems afterwards and calls open() again.
    explicit Fixture(const QString& folder, QList<ProviderDefinition> catalog = providerCatalog())
        : defaultsPath(folder + "/defaults.json")
        , keyFilePath(folder + "/provider-keys")
        , defaults(std::make_unique<UserDefaults>(defaultsPath))
    {
        open(std::move(catalog));
    }

    void open(QList<ProviderDefinition> catalog = providerCatalog())
    {
        // The old store goes first, so two stores never work on the same settings and key file at
        // once.
        store.reset();
        auto fake = std::make_unique<FakeKeychain>(providerKeysKeychainService);
        // The store takes ownership of the fake below, so this plain pointer is the only way left
        // to inspect it. It is valid until the next open(), which also starts the recorded reads
        // and deletions afresh.
        keychain = fake.get();
        // The items are copied in here, so a change to legacyItems has no effect until open() is
        // called.
        keychain->items = legacyItems;
        store = std::make_unique<ProviderStore>(*defaults, keyFilePath, std::move(fake), std::move(catalog));
    }

    // Members are built in this order and destroyed in reverse. The paths must come before
    // defaults, which is built from one of them, and the store comes last because it keeps writing
    // to defaults.
    QString defaultsPath;
    QString keyFilePath;
    std::unique_ptr<UserDefaults> defaults;
    QMap<QString, QByteArray> legacyItems;
    FakeKeychain* keychain = nullptr;
    std::unique_ptr<ProviderStore> store;
};

} // namespace

class TestProviderStore : public QObject
{
    Q_OBJECT

private:
    // QTest runs all tests on one object, so m_folder is shared between them. The counter gives
    // every call its own subfolder, "1", "2" and so on, and no test sees another's files.
    QString freshFolder()
    {
        const QString folder = m_folder.filePath(QString::number(++m_counter));
        QDir().mkpath(folder);
        return folder;
    }

    QTemporaryDir m_folder;
    int m_counter = 0;

private slots:
    void anUnknownProviderHasNothing()
    {
        // An unknown id gives empty values and an empty configuration carrying that id, rather
        // than an error.
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        QCOMPARE(store.definition("nobody"), std::nullopt);
        QVERIFY(!store.isReady("nobody"));
        QCOMPARE(store.providerStatusLabel("nobody"), std::nullopt);
        QCOMPARE(store.baseURL("nobody"), QString());
        QCOMPARE(store.model("nobody"), QString());
        QCOMPARE(store.config("nobody"), ProviderConfig::empty("nobody"));
    }

    void blankSettingsFallBackToTheDefaults()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        // Both values are trimmed when read: the address becomes empty and gives way to the
        // default, while the model keeps its text without the spaces and tab.
        store.update({.id = "openai", .baseURL = " \n ", .model = "  gpt-4.1 \t"});
        QCOMPARE(store.baseURL("openai"), "https://api.openai.com/v1");
        QCOMPARE(store.model("openai"), "gpt-4.1");
        QCOMPARE(store.model("ollama"), "llama3.2");
        // The catalog has no default model for this server, so there is nothing to fall back on.
        QCOMPARE(store.model("lmstudio"), QString());
    }

    void readiness_data()
    {
        QTest::addColumn<QString>("providerID");
        QTest::addColumn<bool>("keySaved");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("ready");
        // A provider that needs a key is ready once a key is saved, verified or not. A local
        // server needs a verification date and a model instead.
        QTest::newRow("key needed, none saved") << "openai" << false << "" << false << false;
        QTest::newRow("key needed, saved") << "openai" << true << "" << false << true;
        QTest::newRow("server never found") << "ollama" << false << "" << false << false;
        // The blank model is no obstacle here, because the default "llama3.2" fills in.
        QTest::newRow("server tested before") << "ollama" << false << "" << true << true;
        // The same settings fail for this server, which has no default model.
        QTest::newRow("server without a model") << "lmstudio" << false << "" << true << false;
        QTest::newRow("server with a model") << "lmstudio" << false << "qwen3" << true << true;
    }

    void readiness()
    {
        QFETCH(QString, providerID);
        QFETCH(bool, keySaved);
        QFETCH(QString, model);
        QFETCH(bool, verified);
        QFETCH(bool, ready);
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        if (keySaved)
            QCOMPARE(store.setKey("sk-1", providerID), std::nullopt);
        // Only the presence of a date differs between the rows; the current time serves as a
        // recent one.
        store.update({.id = providerID,
            .model = model,
            .lastVerified = verified ? std::optional(QDateTime::currentDateTimeUtc()) : std::nullopt});
        QCOMPARE(store.isReady(providerID), ready);
    }

    void aUserAddedAPIIsReadyWithAnAddressAndAModelAndNoKey()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        const QString id = store.addCustomProvider();
        QVERIFY(!store.isReady(id));
        QCOMPARE(store.providerStatusLabel(id), std::optional<QString>("Not set up"));

        // This is a copy, so edits to it reach the store only through update().
        ProviderConfig config = store.config(id);
        config.baseURL = "http://gpu-box.local:8080/v1";
        store.update(config);
        // The label changes as soon as there is an address, but readiness also needs a model,
        // since a user-added provider has no default for either.
        QCOMPARE(store.providerStatusLabel(id), std::optional<QString>("Set up"));
        QVERIFY(!store.isReady(id));
        config.model = "qwen3:4b";
        store.update(config);
        QVERIFY(store.isReady(id));
    }

    void aSavedKeyShowsInTheStatusLabel()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        // Without a key there is no label at all, unlike a user-added provider, which shows "Not
        // set up".
        QCOMPARE(store.providerStatusLabel("openai"), std::nullopt);
        QCOMPARE(store.providerStatusLabel("ollama"), std::nullopt);
        store.setKey("sk-1", "openai");
        QCOMPARE(store.providerStatusLabel("openai"), std::optional<QString>("Key saved"));
    }

    void userAddedAPIsAreNamedByTheirCount()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        QSignalSpy customChanges(&store, &ProviderStore::customIDsChanged);
        const QString first = store.addCustomProvider();
        const QString second = store.addCustomProvider();
        QVERIFY(QRegularExpression("^custom-[0-9a-f]{8}$").match(first).hasMatch());
        QVERIFY(first != second);
        QCOMPARE(customChanges.count(), 2);
        QCOMPARE(store.definition(first)->name, "Custom API");
        QCOMPARE(store.definition(second)->name, "Custom API 2");
        // User-added providers follow the built-in ones, in the order they were added.
        QCOMPARE(store.allDefinitions().size(), providerCatalog().size() + 2);
        QCOMPARE(store.allDefinitions().last().id, second);
        QCOMPARE(fixture.defaults->stringList(customIDsKey), std::optional(QStringList({first, second})));

        store.removeCustomProvider(first);
        // The number comes from how many entries exist at that moment. One is left after the
        // removal, so the new one is the second and is named "Custom API 2" again. Names can
        // therefore repeat, and only the id identifies an entry.
        QCOMPARE(store.definition(store.addCustomProvider())->name, "Custom API 2");

        // The loop walks a copy of the ids, because each removal changes the store's own list.
        for (const QString& id : QStringList(store.customIDs()))
            store.removeCustomProvider(id);
        QVERIFY(store.customIDs().isEmpty());
        QCOMPARE(store.definition(first), std::nullopt);
        QCOMPARE(store.definition(store.addCustomProvider())->name, "Custom API");
    }

    void removingAUserAddedAPIForgetsItsSettingsAndKey()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        const QString id = store.addCustomProvider();
        QCOMPARE(store.setKey("office-key", id), std::nullopt);
        store.removeCustomProvider(id);
        QVERIFY(!store.configs().contains(id));
        QVERIFY(!store.savedKeys().contains(id));
        QCOMPARE(store.keys().value(id), std::nullopt);
        // The only key is gone, and the store deletes the key file rather than leaving an empty
        // one.
        QVERIFY(!QFile::exists(fixture.keyFilePath));
    }

    void settingsSurviveARestart()
    {
        Fixture fixture(freshFolder());
        const QString id = fixture.store->addCustomProvider();
        // The odd 123 milliseconds check the precision of the stored date. It is written as
        // seconds since 2001, here 787392800.123, and must come back as the same millisecond.
        fixture.store->update({.id = "openai",
            .model = "gpt-4.1",
            .modelName = QString("GPT-4.1"),
            .lastVerified = QDateTime::fromMSecsSinceEpoch(1765700000123, Qt::UTC)});
        fixture.store->setKey("sk-1", "openai");
        const QMap<QString, ProviderConfig> configs = fixture.store->configs();

        // A second UserDefaults on the same path knows only what was saved to the file, so the
        // comparisons below cover the disk and not values left in memory.
        fixture.defaults = std::make_unique<UserDefaults>(fixture.defaultsPath);
        fixture.open();
        QCOMPARE(fixture.store->configs(), configs);
        QCOMPARE(fixture.store->customIDs(), QStringList {id});
        QCOMPARE(fixture.store->savedKeys(), QSet<QString> {"openai"});
        QCOMPARE(fixture.store->keys().value("openai"), std::optional<QString>("sk-1"));
        QVERIFY(fixture.store->reachableServers().isEmpty());
    }

    void unreadableSettingsReadAsEmptyAndAreKeptAsideBeforeTheyAreReplaced()
    {
        Fixture fixture(freshFolder());
        // The groq entry lacks its address and model. One bad entry makes the whole value
        // unreadable, so the valid openai entry is not loaded either.
        const QByteArray stored = R"({"openai":{"id":"openai","customName":"","baseURL":"","model":"gpt-4.1"},)"
                                  R"("groq":{"id":"groq","customName":""}})";
        fixture.defaults->setData(configsKey, stored);
        // Text where a list is expected makes the second value unreadable as well.
        fixture.defaults->setString(customIDsKey, "not a list");
        fixture.open();
        QVERIFY(fixture.store->configs().isEmpty());
        QVERIFY(fixture.store->customIDs().isEmpty());
        // Nothing is written until something changes.
        QCOMPARE(fixture.defaults->data(configsKey), std::optional(stored));

        // Saving one configuration is enough for both unreadable values to have their copies,
        // although only the configurations changed.
        fixture.store->update({.id = "groq", .model = "llama-3.1-8b-instant"});
        QCOMPARE(fixture.store->configs().keys(), QStringList {"groq"});
        QStringList aside;
        for (const QString& key : fixture.defaults->keys()) {
            if (key.contains(".unreadable-"))
                aside.append(key);
        }
        QCOMPARE(aside.size(), 2);
        // After sorting, the configurations come first, since "providers.configs" sorts before
        // "providers.custom".
        std::sort(aside.begin(), aside.end());
        QVERIFY(aside.first().startsWith(configsKey + ".unreadable-"));
        QCOMPARE(fixture.defaults->data(aside.first()), std::optional(stored));
        QCOMPARE(fixture.defaults->string(aside.last()), std::optional<QString>("not a list"));
        // Kept aside once; the next save only writes.
        fixture.store->update({.id = "groq", .model = "llama-3.3-70b-versatile"});
        QCOMPARE(fixture.defaults->keys().filter(".unreadable-").size(), 2);
    }

    void anUnchangedConfigurationIsNotStoredAgain()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        QSignalSpy configChanges(&store, &ProviderStore::configsChanged);
        QSignalSpy settingChanges(fixture.defaults.get(), &UserDefaults::changed);
        store.update({.id = "groq", .model = "llama-3.1-8b-instant"});
        QCOMPARE(configChanges.count(), 1);
        // The number of settings signals per save is left open; what matters is that there are
        // some now and none after the repeated update.
        QVERIFY(settingChanges.count() > 0);
        // Only this spy is cleared, so the configuration spy must still show 1 at the end.
        settingChanges.clear();
        store.update({.id = "groq", .model = "llama-3.1-8b-instant"});
        QCOMPARE(configChanges.count(), 1);
        QCOMPARE(settingChanges.count(), 0);
    }

    void setKeyTrimsAndKeepsTheKeyOutOfTheSettings()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        QSignalSpy keyChanges(&store, &ProviderStore::savedKeysChanged);
        QCOMPARE(store.setKey("  sk-proj-Secret42 \n", "openai"), std::nullopt);
        QCOMPARE(store.keys().value("openai"), std::optional<QString>("sk-proj-Secret42"));
        // A separate SecretStore reads the file again, which proves the key was written and not
        // just held by the store.
        QCOMPARE(SecretStore(fixture.keyFilePath).values(), (QMap<QString, QString> {{"openai", "sk-proj-Secret42"}}));
        QCOMPARE(fixture.defaults->stringList(savedKeysKey), std::optional(QStringList {"openai"}));
        QVERIFY(!contentsOf(fixture.defaultsPath).contains("Secret42"));
        // The key file does not hold the key as readable text either, so tests must read it
        // through SecretStore.
        QVERIFY(!contentsOf(fixture.keyFilePath).contains("Secret42"));
        // Saving the same provider again still tells the observers.
        store.setKey("sk-proj-Other", "openai");
        QCOMPARE(keyChanges.count(), 2);
    }

    void aBlankKeyRemovesTheSavedOne()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        store.setKey("sk-1", "openai");
        store.setKey("gsk-1", "groq");
        // A key that is blank after trimming counts as a removal, and reports success. The groq
        // key stays, so the key file remains.
        QCOMPARE(store.setKey(" \t\n", "openai"), std::nullopt);
        QVERIFY(!store.savedKeys().contains("openai"));
        QCOMPARE(store.keys().value("openai"), std::nullopt);
        QCOMPARE(SecretStore(fixture.keyFilePath).values(), (QMap<QString, QString> {{"groq", "gsk-1"}}));
        QCOMPARE(fixture.defaults->stringList(savedKeysKey), std::optional(QStringList {"groq"}));
    }

    void aFailedKeyWriteChangesNothing()
    {
        Fixture fixture(freshFolder());
        // A folder where the key file should be: the file can never be replaced.
        QDir().mkpath(fixture.keyFilePath);
        // The store is opened again so that it starts with the folder already in the way.
        fixture.open();
        ProviderStore& store = *fixture.store;
        QSignalSpy keyChanges(&store, &ProviderStore::savedKeysChanged);
        const std::optional<SecretStoreError> error = store.setKey("sk-proj-Secret42", "openai");
        QVERIFY(error.has_value());
        // The message may be shown or logged, so it must not repeat the key.
        QVERIFY(!error->message.contains("Secret42"));
        QVERIFY(store.savedKeys().isEmpty());
        QVERIFY(store.keys().values().isEmpty());
        QCOMPARE(keyChanges.count(), 0);
        // A failed write must leave the saved-key list alone; otherwise the settings would claim a
        // key that the file does not hold.
        QVERIFY(!fixture.defaults->contains(savedKeysKey));
    }

    void removingAKeyThatWasNeverStoredRewritesOnlyTheSavedKeyList()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        store.removeKey("openai");
        QVERIFY(!QFile::exists(fixture.keyFilePath));
        // The list is stored as empty rather than left out, even though nothing was removed.
        QCOMPARE(fixture.defaults->stringList(savedKeysKey), std::optional(QStringList()));
        // The provider was not in the saved-key list, so the legacy keychain is not asked to
        // delete anything.
        QVERIFY(fixture.keychain->deletions.isEmpty());
    }

    void savedKeysAreWrittenSorted()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        for (const char* id : {"openai", "anthropic", "xai", "groq"})
            store.setKey(QStringLiteral("key-") + id, id);
        // The saved ids are held in a QSet, which has no fixed order. Sorting them on writing
        // gives the same stored list whatever order the keys were saved in.
        QCOMPARE(fixture.defaults->stringList(savedKeysKey),
            std::optional(QStringList({"anthropic", "groq", "openai", "xai"})));
    }

    void removeAllKeysForgetsEveryKeyButKeepsTheSettings()
    {
        Fixture fixture(freshFolder());
        ProviderStore& store = *fixture.store;
        store.setKey("sk-1", "openai");
        store.setKey("gsk-1", "groq");
        const ProviderConfig verified {.id = "ollama", .lastVerified = QDateTime::currentDateTimeUtc()};
        store.update(verified);
        store.removeAllKeys();
        QVERIFY(store.savedKeys().isEmpty());
        QVERIFY(store.keys().values().isEmpty());
        QVERIFY(!QFile::exists(fixture.keyFilePath));
        // The legacy keychain is emptied with a single call, not once per provider.
        QCOMPARE(fixture.keychain->deleteAllCount, 1);
        QCOMPARE(fixture.defaults->stringList(savedKeysKey), std::optional(QStringList()));
        // The verification date belongs to the configuration, so forgetting the keys does not make
        // the server count as untested.
        QCOMPARE(store.config("ollama").lastVerified, verified.lastVerified);
    }

    void aLegacyKeyMovesOncePerProvider()
    {
        Fixture fixture(freshFolder());
        // Both providers are listed as having a key, but the legacy keychain below holds only the
        // one for openai. This covers a key that is found and a key that is missing.
        fixture.defaults->setStringList(savedKeysKey, {"openai", "groq"});
        fixture.legacyItems = {{"openai", "sk-legacy"}};
        fixture.open();
        ProviderStore& store = *fixture.store;
        // Opening the store does not read the legacy keychain; a key moves only when
        // migrateLegacyKey is called for its provider.
        QCOMPARE(store.keys().value("openai"), std::nullopt);

        QCOMPARE(store.migrateLegacyKey("openai"), std::optional<QString>("sk-legacy"));
        QCOMPARE(store.keys().value("openai"), std::optional<QString>("sk-legacy"));
        QCOMPARE(SecretStore(fixture.keyFilePath).values(), (QMap<QString, QString> {{"openai", "sk-legacy"}}));
        QCOMPARE(fixture.keychain->deletions, QStringList {"openai"});
        QVERIFY(fixture.keychain->items.isEmpty());

        // A second attempt returns nothing, although the key is now in the key file. The result is
        // only for a key just taken from the legacy keychain, and later callers use keys().
        QCOMPARE(store.migrateLegacyKey("openai"), std::nullopt);
        // A lookup that finds nothing also counts as the one attempt, so the second groq call does
        // not read the keychain again.
        QCOMPARE(store.migrateLegacyKey("groq"), std::nullopt);
        QCOMPARE(store.migrateLegacyKey("groq"), std::nullopt);
        // A provider without a saved key is never looked up.
        QCOMPARE(store.migrateLegacyKey("xai"), std::nullopt);
        // Five calls led to two reads, one for each listed provider.
        QCOMPARE(fixture.keychain->reads, QStringList({"openai", "groq"}));
    }

    void aLegacyKeyThatCannotBeWrittenStaysForTheNextRun()
    {
        Fixture fixture(freshFolder());
        // A folder at this path makes the write to the key file fail.
        QDir().mkpath(fixture.keyFilePath);
        fixture.defaults->setStringList(savedKeysKey, {"openai"});
        fixture.legacyItems = {{"openai", "sk-legacy"}};
        fixture.open();
        // The key is still returned, so the caller can use it now. It is not added to keys(), and
        // the legacy item is kept because it is the only stored copy.
        QCOMPARE(fixture.store->migrateLegacyKey("openai"), std::optional<QString>("sk-legacy"));
        QCOMPARE(fixture.store->keys().value("openai"), std::nullopt);
        QVERIFY(fixture.keychain->deletions.isEmpty());
        QCOMPARE(fixture.keychain->items.value("openai"), QByteArray("sk-legacy"));
    }

    void removingASavedKeyDeletesItsLegacyItem()
    {
        Fixture fixture(freshFolder());
        fixture.defaults->setStringList(savedKeysKey, {"openai"});
        fixture.legacyItems = {{"openai", "sk-legacy"}};
        fixture.open();
        fixture.store->removeKey("openai");
        // The item is deleted although it was never migrated. Left behind, it would outlive the
        // removal the user asked for.
        QCOMPARE(fixture.keychain->deletions, QStringList {"openai"});
        QVERIFY(fixture.store->savedKeys().isEmpty());
    }

    void withoutALegacyKeychainNothingMigrates()
    {
        const QString folder = freshFolder();
        UserDefaults defaults(folder + "/defaults.json");
        defaults.setStringList(savedKeysKey, {"openai"});
        // No keychain is passed here, so migration must return nothing and removeAllKeys must work
        // without one. The store is declared after defaults and is therefore destroyed before it.
        ProviderStore store(defaults, folder + "/provider-keys");
        QCOMPARE(store.migrateLegacyKey("openai"), std::nullopt);
        store.removeAllKeys();
        QVERIFY(store.savedKeys().isEmpty());
    }

    void localAddresses_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<bool>("local");
        // The host is compared without regard to case.
        QTest::newRow("localhost") << "http://LocalHost:11434/v1" << true;
        QTest::newRow("loopback") << "http://127.0.0.1:8080" << true;
        QTest::newRow("IPv6 loopback") << "http://[::1]:1234/v1" << true;
        QTest::newRow("bonjour name") << "http://gpu-box.local:8080/v1" << true;
        QTest::newRow("public host") << "https://api.openai.com/v1" << false;
        // Local means this computer or a ".local" name; an address on a private network does not
        // count.
        QTest::newRow("other private address") << "http://192.168.1.20:8080" << false;
        // Without a scheme the text has no host, so starting with "localhost" is not enough.
        QTest::newRow("no host") << "localhost/v1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void localAddresses()
    {
        QFETCH(QString, baseURL);
        QFETCH(bool, local);
        QCOMPARE(isLocalAddress(baseURL), local);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProviderStore)
#include "test_provider_store.moc"
