/*
 * Feeds link texts to parseSchemeLink and compares the whole optional result: a target, a settings
 * pane, or nothing. The data function fills the rows and Qt Test runs the test function once for
 * each. The rows fix three outcomes: a known host leads to its target, other links of the scheme
 * open a settings pane, and text that does not begin with the lower-case scheme gives no link.
 */
#include "shell/SchemeLink.h"

#include <QTest>

using namespace scrivlet;

// Lets the optional travel inside a QVariant, which is how Qt Test carries column values.
Q_DECLARE_METATYPE(std::optional<SchemeLink>)

namespace {

std::optional<SchemeLink> settings(SettingsPane pane)
{
    return SchemeLink {SchemeLink::Target::Settings, pane};
}

std::optional<SchemeLink> target(SchemeLink::Target target)
{
    // The pane keeps the default that SchemeLink gives it, and the comparison covers it too.
    return SchemeLink {target};
}

} // namespace

class SchemeLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void linksLeadWhereTheirTextSays_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<std::optional<SchemeLink>>("expected");
        using Target = SchemeLink::Target;

        QTest::newRow("history") << "scrivlet://history" << target(Target::History);
        QTest::newRow("welcome") << "scrivlet://welcome" << target(Target::Welcome);
        QTest::newRow("support with a path") << "scrivlet://support/anything" << target(Target::Support);
        QTest::newRow("fix") << "scrivlet://fix" << target(Target::Fix);
        QTest::newRow("fix with a query") << "scrivlet://fix?x=1" << target(Target::Fix);
        QTest::newRow("capitalised host") << "scrivlet://History" << settings(SettingsPane::General);
        // The host is compared as written, neither decoded nor lower-cased, so %6F does not become
        // the o of history. The path differs: in the "encoded pane" row %65 is decoded to e and
        // models is found.
        QTest::newRow("encoded host") << "scrivlet://hist%6Fry" << settings(SettingsPane::General);
        QTest::newRow("models pane") << "scrivlet://settings/models" << settings(SettingsPane::Models);
        QTest::newRow("providers pane") << "scrivlet://settings/providers" << settings(SettingsPane::Providers);
        QTest::newRow("capitalised pane") << "scrivlet://settings/Providers" << settings(SettingsPane::General);
        QTest::newRow("encoded pane") << "scrivlet://settings/mod%65ls" << settings(SettingsPane::Models);
        // The first part of the path picks the pane; what follows it is ignored.
        QTest::newRow("deeper path") << "scrivlet://settings/apps/more" << settings(SettingsPane::Apps);
        QTest::newRow("unknown host, known pane") << "scrivlet://open/privacy" << settings(SettingsPane::Privacy);
        QTest::newRow("unknown pane") << "scrivlet://settings/secret" << settings(SettingsPane::General);
        QTest::newRow("no path") << "scrivlet://settings" << settings(SettingsPane::General);
        QTest::newRow("no host") << "scrivlet:///memory" << settings(SettingsPane::Memory);
        // Without slashes there is no host, and models is not taken as a pane name, so the
        // fallback General applies.
        QTest::newRow("no slashes") << "scrivlet:models" << settings(SettingsPane::General);
        QTest::newRow("user and port") << "scrivlet://me@history:80" << target(Target::History);
        QTest::newRow("other scheme") << "https://history" << std::optional<SchemeLink>();
        QTest::newRow("capitalised scheme") << "Scrivlet://history" << std::optional<SchemeLink>();
        QTest::newRow("a file name") << "/tmp/scrivlet:history" << std::optional<SchemeLink>();
        QTest::newRow("empty") << "" << std::optional<SchemeLink>();
    }
    void linksLeadWhereTheirTextSays()
    {
        QFETCH(QString, link);
        QFETCH(std::optional<SchemeLink>, expected);
        QCOMPARE(parseSchemeLink(link), expected);
    }
};

QTEST_GUILESS_MAIN(SchemeLinkTest)
#include "test_scheme_link.moc"
