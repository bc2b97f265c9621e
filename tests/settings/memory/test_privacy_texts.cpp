#include "support/AppStateFixture.h"

#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "settings/common/ProviderKeyRemoval.h"
#include "settings/memory/PrivacyTexts.h"

#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

const QString llamaID = QStringLiteral("llama-3.2-3b-instruct");

enum class Setup { Nothing, LocalModel, KeylessServer, LocalModelAndServer };

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestPrivacyTexts : public QObject
{
    Q_OBJECT

private slots:
    void retentionAndCounts()
    {
        QCOMPARE(PrivacyTexts::retentionDetail(0), QStringLiteral("Nothing is kept after a fix."));
        QCOMPARE(PrivacyTexts::retentionDetail(1), QStringLiteral("Kept on this computer for 1 day, never synced."));
        QCOMPARE(PrivacyTexts::retentionDetail(30), QStringLiteral("Kept on this computer for 30 days, never synced."));
        // A stored value that no option offers is still told as it is.
        QCOMPARE(PrivacyTexts::retentionDetail(14), QStringLiteral("Kept on this computer for 14 days, never synced."));
        QCOMPARE(PrivacyTexts::recentFixesTitle(0), QStringLiteral("0 recent fixes"));
        QCOMPARE(PrivacyTexts::recentFixesTitle(1), QStringLiteral("1 recent fix"));
        QCOMPARE(PrivacyTexts::totalFixesDetail(1), QStringLiteral("1 fixes since you installed Scrivlet."));
        QCOMPARE(PrivacyTexts::memoryTitle(0), QStringLiteral("Nothing remembered"));
        QCOMPARE(PrivacyTexts::memoryTitle(1), QStringLiteral("1 memory on this computer"));
        QCOMPARE(PrivacyTexts::memoryTitle(2), QStringLiteral("2 memories on this computer"));
        QCOMPARE(PrivacyTexts::memoryDetail(false), QStringLiteral("Learning from fixes is off."));
        QCOMPARE(PrivacyTexts::keysDetail(0), QStringLiteral("No keys saved."));
        QCOMPARE(PrivacyTexts::keysDetail(2),
            QStringLiteral("2 saved encrypted on this computer. Sent only to their own provider."));
        QCOMPARE(PrivacyTexts::lastFixAppName({}), QStringLiteral("Mail"));
        QCOMPARE(PrivacyTexts::lastFixAppName({FixRecord {.appName = QStringLiteral("Slack")}, FixRecord {}}),
            QStringLiteral("Slack"));
    }

    void engineNodeSaysWhereTextGoes()
    {
        AppStateFixture fixture;
        fixture.installCatalogModel(llamaID);
        AppState& state = fixture.open();
        const PrivacyTexts::EngineNode notChosen {
            QStringLiteral("cpu"), QStringLiteral("Your model"), QStringLiteral("not chosen yet")};
        QCOMPARE(PrivacyTexts::engineNode(state), notChosen);

        state.prefs().setDefaultEngine(EngineChoice::local(llamaID));
        QCOMPARE(PrivacyTexts::engineNode(state),
            (PrivacyTexts::EngineNode {QStringLiteral("cpu"), state.describe(EngineChoice::local(llamaID)).shortName,
                QStringLiteral("on this computer")}));

        // A model that is not there any more cannot run.
        state.prefs().setDefaultEngine(EngineChoice::local(QStringLiteral("qwen3-4b-instruct-2507")));
        QCOMPARE(PrivacyTexts::engineNode(state), notChosen);

        QVERIFY(!state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")));
        state.prefs().setDefaultEngine(EngineChoice::provider(QStringLiteral("openai"), QString()));
        const PrivacyTexts::EngineNode cloud = PrivacyTexts::engineNode(state);
        QCOMPARE(cloud.symbol, QStringLiteral("cloud"));
        QCOMPARE(cloud.subtitle, QStringLiteral("api.openai.com"));
    }

    void removingKeysMovesAProviderDefault_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("providerDefault"); // else the installed local model is the default
        QTest::addColumn<QString>("expected"); // "local", "server", "none" or "unchanged"
        QTest::newRow("cloud default, a local model") << Setup::LocalModel << true << "local";
        QTest::newRow("cloud default, a keyless server") << Setup::KeylessServer << true << "server";
        QTest::newRow("local models come first") << Setup::LocalModelAndServer << true << "local";
        QTest::newRow("cloud default, nothing else") << Setup::Nothing << true << "none";
        QTest::newRow("local default stays") << Setup::LocalModel << false << "unchanged";
    }

    void removingKeysMovesAProviderDefault()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, providerDefault);
        QFETCH(QString, expected);

        AppStateFixture fixture;
        if (setup == Setup::LocalModel || setup == Setup::LocalModelAndServer)
            fixture.installCatalogModel(llamaID);
        AppState& state = fixture.open();
        QString server;
        if (setup == Setup::KeylessServer || setup == Setup::LocalModelAndServer)
            server = AppStateFixture::addCustomProvider(
                state, QStringLiteral("http://127.0.0.1:9/v1"), QStringLiteral("mine"));
        QVERIFY(!state.providers().setKey(QStringLiteral("sk-test"), QStringLiteral("openai")));
        QVERIFY(!state.providers().setKey(QStringLiteral("sk-ant-test"), QStringLiteral("anthropic")));
        const EngineChoice before = providerDefault
            ? EngineChoice::provider(QStringLiteral("openai"), QStringLiteral("gpt-4.1"))
            : EngineChoice::local(llamaID);
        state.prefs().setDefaultEngine(before);

        removeAllProviderKeys(state);

        QVERIFY(state.providers().savedKeys().isEmpty());
        QVERIFY(state.providers().keys().values().isEmpty());
        std::optional<EngineChoice> wanted;
        if (expected == QLatin1String("local"))
            wanted = EngineChoice::local(llamaID);
        else if (expected == QLatin1String("server"))
            wanted = EngineChoice::provider(server, QString());
        else if (expected == QLatin1String("unchanged"))
            wanted = before;
        QCOMPARE(state.prefs().defaultEngine(), wanted);
    }
};

QTEST_MAIN(TestPrivacyTexts)
#include "test_privacy_texts.moc"
