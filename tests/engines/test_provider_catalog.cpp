/*
 * Checks the built-in provider table, the host label made from a provider's address, and the JSON
 * form of a provider configuration. The tests work on plain values and use neither a store nor a
 * settings file, so they share no state and can run in any order. Expected ids, names and JSON
 * keys are spelled out as literals, so a changed spelling in the engine code fails here.
 */
#include "engines/ProviderCatalog.h"

#include <QTest>

using namespace scrivlet;

namespace {

// The reference is usable only as long as the list it was found in. An unknown id ends the whole
// test run, because qFatal does not return; that is also why no value is returned after the loop.
const ProviderDefinition& catalogRow(const QString& id)
{
    for (const ProviderDefinition& definition : providerCatalog()) {
        if (definition.id == id)
            return definition;
    }
    qFatal("no catalog row %s", qPrintable(id));
}

} // namespace

// QTest runs each private slot as a test, except that a slot ending in _data first fills the table
// for the slot it is named after, which then runs once per row.
class TestProviderCatalog : public QObject
{
    Q_OBJECT

private slots:
    void theCatalogListsEighteenServicesInOrder()
    {
        QStringList ids;
        for (const ProviderDefinition& definition : providerCatalog()) {
            ids.append(definition.id);
            // Logo assets are named after the id, so "groq" must have "Provider-groq".
            QCOMPARE(definition.logo->asset, "Provider-" + definition.id);
            QCOMPARE(definition.style, definition.id == "anthropic" ? APIStyle::Anthropic : APIStyle::OpenAI);
            // One flag settles three expectations: the two local servers need no key and sit on
            // localhost over plain http, while the other rows require a key and use https.
            const bool isServer = definition.id == "ollama" || definition.id == "lmstudio";
            QCOMPARE(definition.isLocalServer, isServer);
            QCOMPARE(definition.keyRequirement,
                isServer ? ProviderDefinition::KeyRequirement::None : ProviderDefinition::KeyRequirement::Required);
            QVERIFY(definition.defaultBaseURL.startsWith(isServer ? "http://localhost:" : "https://"));
        }
        // List equality also compares order, so moving a row fails the test just as adding or
        // removing one does.
        QCOMPARE(ids,
            QStringList({"openai", "anthropic", "gemini", "xai", "deepseek", "mistral", "groq", "openrouter",
                "together", "fireworks", "cerebras", "huggingface", "nvidia", "cohere", "qwen", "moonshot", "ollama",
                "lmstudio"}));
        QCOMPARE(catalogRow("lmstudio").defaultModel, QString());
        QVERIFY(catalogRow("lmstudio").suggestedModels.isEmpty());
        QCOMPARE(catalogRow("ollama").defaultModel, "llama3.2");
        QCOMPARE(catalogRow("gemini").logo->tintHex, std::nullopt);
        QCOMPARE(catalogRow("anthropic").logo,
            std::optional(ProviderLogo {"Provider-anthropic", "D97757", QString("141413"), 0.56}));
    }

    void hostLabelNamesTheServer_data()
    {
        QTest::addColumn<QString>("providerID");
        QTest::addColumn<QString>("baseURL"); // the configuration's; "-" for no configuration
        QTest::addColumn<QString>("label");
        QTest::newRow("ollama by default") << "ollama"
                                           << "-"
                                           << "localhost:11434";
        QTest::newRow("openai by default") << "openai"
                                           << "-"
                                           << "api.openai.com";
        QTest::newRow("a port") << "openai"
                                << "http://gpu-box.lan:8080/v1"
                                << "gpu-box.lan:8080";
        // QUrl turns a host into lower case, so this row fails if the label is taken straight from
        // QUrl::host().
        QTest::newRow("host as written") << "openai"
                                         << "http://GPU-Box:8080/v1"
                                         << "GPU-Box:8080";
        // The brackets are dropped before the port is added: "::1" and 1234 give "::1:1234".
        QTest::newRow("an IPv6 host") << "openai"
                                      << "http://[::1]:1234/v1"
                                      << "::1:1234";
        // Without a scheme the text has no host part, so the label is the whole text.
        QTest::newRow("no host") << "openai"
                                 << "gpu-box/v1"
                                 << "gpu-box/v1";
        QTest::newRow("blank falls back") << "lmstudio"
                                          << ""
                                          << "localhost:1234";
        // A user-added provider has no default address to fall back on, so a fixed phrase is left.
        QTest::newRow("nothing at all") << "custom-0a1b2c3d"
                                        << ""
                                        << "your server";
    }

    void hostLabelNamesTheServer()
    {
        QFETCH(QString, providerID);
        QFETCH(QString, baseURL);
        QFETCH(QString, label);
        // Ids starting with "custom-" are not in the catalog, and catalogRow would abort on them.
        const ProviderDefinition definition = providerID.startsWith("custom-")
            ? customProviderDefinition(providerID, QString())
            : catalogRow(providerID);
        std::optional<ProviderConfig> config;
        // No configuration and a configuration with a blank address are different inputs, though
        // both lead to the default address.
        if (baseURL != "-")
            config = ProviderConfig {.id = providerID, .baseURL = baseURL};
        QCOMPARE(definition.hostLabel(config), label);
    }

    void aUserAddedAPIIsNamedAsStored()
    {
        const ProviderDefinition unnamed = customProviderDefinition("custom-0a1b2c3d", "");
        QCOMPARE(unnamed.name, "Custom API");
        QCOMPARE(unnamed.keyRequirement, ProviderDefinition::KeyRequirement::Optional);
        QCOMPARE(unnamed.style, APIStyle::OpenAI);
        QCOMPARE(unnamed.logo, std::nullopt);
        QCOMPARE(unnamed.keyPlaceholder, "Optional");
        // Only an empty name is replaced; three spaces count as a name and are kept.
        QCOMPARE(customProviderDefinition("custom-0a1b2c3d", "   ").name, "   ");
        QCOMPARE(customProviderDefinition("custom-0a1b2c3d", "Office GPU").name, "Office GPU");
    }

    void theStyleReadsOnlyItsTwoRawValues()
    {
        QCOMPARE(apiStyleFromRawValue("openAI"), std::optional(APIStyle::OpenAI));
        QCOMPARE(apiStyleFromRawValue("anthropic"), std::optional(APIStyle::Anthropic));
        // The match is case-sensitive: "openAI" is the stored style, while "openai" is only a
        // provider id.
        QCOMPARE(apiStyleFromRawValue("openai"), std::nullopt);
        QCOMPARE(rawValue(APIStyle::OpenAI), "openAI");
    }

    void aConfigurationWithoutTheOptionalKeysRoundTrips()
    {
        const auto stored
            = OrderedJson::parse(R"({"id":"openai","customName":"","baseURL":"","model":"gpt-4.1","extra":1})");
        const ProviderConfig config = ProviderConfig::read(stored);
        QCOMPARE(config, (ProviderConfig {.id = "openai", .model = "gpt-4.1"}));
        // The unknown key "extra" is dropped, and unset optional values are left out rather than
        // written as null. The text is compared whole, so key order matters too.
        QCOMPARE(config.toJson().dump(), R"({"id":"openai","customName":"","baseURL":"","model":"gpt-4.1"})");
        QCOMPARE(ProviderConfig::read(
                     OrderedJson::parse(R"({"id":"x","customName":"","baseURL":"","model":"","modelName":null})"))
                     .modelName,
            std::nullopt);
    }

    void theVerificationDateCountsFrom2001()
    {
        // 00:01:40.500 on 1 January 2001 UTC is 100.5 seconds after the start of that year, which
        // is the number stored.
        const ProviderConfig config {.id = "ollama",
            .modelName = QString("Llama 3.2"),
            .lastVerified = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 500), Qt::UTC)};
        const OrderedJson written = config.toJson();
        QCOMPARE(written["lastVerified"].get<double>(), 100.5);
        QCOMPARE(written["modelName"].get<std::string>(), "Llama 3.2");
        QCOMPARE(ProviderConfig::fromJson(written), config);
    }

    void aConfigurationMissingARequiredKeyFailsToRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no model") << R"({"id":"openai","customName":"","baseURL":""})";
        QTest::newRow("model not text") << R"({"id":"openai","customName":"","baseURL":"","model":5})";
        // An optional key of the wrong type fails the whole read, whereas a null modelName counts
        // as absent.
        QTest::newRow("date as text") << R"({"id":"a","customName":"","baseURL":"","model":"","lastVerified":"x"})";
        QTest::newRow("not an object") << R"(["openai"])";
    }

    void aConfigurationMissingARequiredKeyFailsToRead()
    {
        QFETCH(QString, text);
        // Each text is valid JSON, so parsing succeeds and the refusal comes from fromJson.
        QVERIFY(!ProviderConfig::fromJson(OrderedJson::parse(text.toStdString())));
    }
};

QTEST_GUILESS_MAIN(TestProviderCatalog)
#include "test_provider_catalog.moc"
