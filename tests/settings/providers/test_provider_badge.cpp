// The state pill of a provider's detail: the first row of its table that holds.

#include "settings/providers/ProviderBadge.h"

#include <QTest>

using namespace scrivlet;
using Requirement = ProviderDefinition::KeyRequirement;

Q_DECLARE_METATYPE(ProviderBadgeFacts)
Q_DECLARE_METATYPE(std::optional<ProviderBadge>)

class TestProviderBadge : public QObject
{
    Q_OBJECT

private slots:
    void badge_data()
    {
        const ProviderBadge defaultModel {"Default model", PillStyle::Green, true};
        const ProviderBadge connected {"Connected", PillStyle::Green, true};
        const ProviderBadge keySaved {"Key saved", PillStyle::Accent, true};
        const ProviderBadge notSetUp {"Not set up", PillStyle::Gray, false};
        const ProviderBadge found {"Found", PillStyle::Green, true};
        const ProviderBadge notRunning {"Not running", PillStyle::Gray, false};
        QTest::addColumn<ProviderBadgeFacts>("facts");
        QTest::addColumn<std::optional<ProviderBadge>>("badge");
        QTest::newRow("the default, even without a key")
            << ProviderBadgeFacts {.isDefault = true, .testSucceeded = true} << std::optional(defaultModel);
        QTest::newRow("a test succeeded here")
            << ProviderBadgeFacts {.testSucceeded = true, .isLocalServer = true} << std::optional(connected);
        QTest::newRow("key saved, never tested") << ProviderBadgeFacts {.keySaved = true} << std::optional(keySaved);
        QTest::newRow("key saved and tested once")
            << ProviderBadgeFacts {.keySaved = true, .verified = true} << std::optional(connected);
        QTest::newRow("no key, one needed") << ProviderBadgeFacts {} << std::optional(notSetUp);
        QTest::newRow("no key, optional")
            << ProviderBadgeFacts {.keyRequirement = Requirement::Optional} << std::optional<ProviderBadge>();
        QTest::newRow("no key, none needed")
            << ProviderBadgeFacts {.keyRequirement = Requirement::None} << std::optional<ProviderBadge>();
        QTest::newRow("a local server that answered") << ProviderBadgeFacts {.isLocalServer = true,
            .verified = true,
            .keyRequirement = Requirement::None,
            .reachable = true} << std::optional(found);
        QTest::newRow("a local server that did not") << ProviderBadgeFacts {.isLocalServer = true,
            .keySaved = true,
            .verified = true,
            .keyRequirement = Requirement::None} << std::optional(notRunning);
    }

    void badge()
    {
        QFETCH(ProviderBadgeFacts, facts);
        QFETCH(std::optional<ProviderBadge>, badge);
        QCOMPARE(providerBadge(facts), badge);
    }
};

QTEST_GUILESS_MAIN(TestProviderBadge)
#include "test_provider_badge.moc"
