/*
 * Exercises a store that decides by desktop entry id whether an app is allowed, and that lists
 * apps as rows with a name, a note and a running flag. A test builds the store from a UserDefaults
 * on a fresh path, a FakeApplicationDirectory standing for the installed and running apps, and the
 * program's own id. Rules and the mode go in through the setters; answers come back through
 * isAllowed(), rows() and the change signals. Persistence is checked by building a second store on
 * the same UserDefaults, so whatever it reports must have gone through the stored keys.
 */
#include "core/UserDefaults.h"
#include "model/AppRulesStore.h"
#include "model/StoredJson.h"
#include "platform/fake/FakeApplicationDirectory.h"
#include "support/SettingsFiles.h"

#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using Rule = AppRulesStore::Rule;
using Row = AppRulesStore::Row;

namespace {

// Handed to the stores as the program's own id: it stays allowed even against a rule that says
// otherwise, and it gets no row.
const QString ownID = QStringLiteral("com.vellumark.Scrivlet");
const QString terminal = QStringLiteral("org.gnome.Terminal");
const QString keyring = QStringLiteral("org.gnome.seahorse.Application");
const QString kwallet = QStringLiteral("org.kde.kwalletmanager5"); // a password manager without a default rule

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the selection.
QStringList desktopEntryIdsOf(const QList<Row>& rows)
{
    QStringList ids;
    for (const Row& row : rows)
        ids.append(row.desktopEntryId);
    return ids;
}

// Gives nullopt when no row has the id. Comparing the optional then fails cleanly, but a caller
// that uses -> on the result needs the row to exist.
std::optional<Row> rowOf(const QList<Row>& rows, const QString& desktopEntryId)
{
    for (const Row& row : rows) {
        if (row.desktopEntryId == desktopEntryId)
            return row;
    }
    return std::nullopt;
}

} // namespace

class TestAppRulesStore : public QObject
{
    Q_OBJECT

private:
    testing::SettingsFiles m_files;

private slots:
    void freshStartSwitchesTerminalsAndPasswordAppsOff()
    {
        UserDefaults defaults(m_files.freshPath());
        FakeApplicationDirectory directory;
        const AppRulesStore store(defaults, directory, ownID);
        QCOMPARE(store.mode(), AppMode::AllApps);
        // With nothing stored, the rules in force are the default ones, and the loop below checks
        // that each of them is off and was taken over unchanged.
        QCOMPARE(store.rules().size(), 7);
        for (const Rule& rule : AppRulesStore::defaultRules()) {
            QVERIFY(!rule.allowed);
            QVERIFY(!store.isAllowed(rule.desktopEntryId));
            QCOMPARE(store.rules().value(rule.desktopEntryId), rule);
        }
        QVERIFY(store.isAllowed("org.mozilla.Thunderbird"));
        QVERIFY(store.isAllowed(QString())); // front app unknown
        // Building and querying a store writes nothing: the defaults still have no key at all.
        QVERIFY(defaults.keys().isEmpty());
    }

    // The expected values assume the rules that isAllowed() sets up: Konsole on, the program
    // itself off, and the terminal off through its default rule.
    void isAllowed_data()
    {
        QTest::addColumn<bool>("onlyThese");
        QTest::addColumn<QString>("desktopEntryId");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("every app: unlisted") << false << "code" << true;
        QTest::newRow("every app: rule off") << false << terminal << false;
        QTest::newRow("every app: rule on") << false << "org.kde.konsole" << true;
        QTest::newRow("every app: unknown front app") << false << "" << true;
        // The rule set for ownID says off, yet the answer is true: the own id wins over the rules
        // in both modes.
        QTest::newRow("every app: itself despite a rule") << false << ownID << true;
        QTest::newRow("only these: unlisted") << true << "code" << false;
        QTest::newRow("only these: rule on") << true << "org.kde.konsole" << true;
        QTest::newRow("only these: rule off") << true << terminal << false;
        // An empty id matches no rule, so the mode decides: allowed when every app is, refused
        // when just the listed ones are.
        QTest::newRow("only these: unknown front app") << true << "" << false;
        QTest::newRow("only these: itself") << true << ownID << true;
    }

    void isAllowed()
    {
        QFETCH(bool, onlyThese);
        QFETCH(QString, desktopEntryId);
        QFETCH(bool, allowed);
        UserDefaults defaults(m_files.freshPath());
        FakeApplicationDirectory directory;
        AppRulesStore store(defaults, directory, ownID);
        store.setMode(onlyThese ? AppMode::OnlyThese : AppMode::AllApps);
        store.setRule({"org.kde.konsole", "Konsole", true});
        store.setRule({ownID, "Scrivlet", false});
        QCOMPARE(store.isAllowed(desktopEntryId), allowed);
    }

    void modeIsWrittenOnEveryAssignmentAndReadStrictly()
    {
        const QString path = m_files.freshPath();
        UserDefaults defaults(path);
        FakeApplicationDirectory directory;
        AppRulesStore store(defaults, directory, ownID);
        QSignalSpy changed(&store, &AppRulesStore::modeChanged);
        // AllApps is already the mode here. Assigning it again still writes the key, but
        // modeChanged stays silent because the value did not change.
        store.setMode(AppMode::AllApps);
        QCOMPARE(defaults.string("apps.mode"), std::optional<QString>("allApps"));
        QCOMPARE(changed.size(), 0);
        store.setMode(AppMode::OnlyThese);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(AppRulesStore(defaults, directory, ownID).mode(), AppMode::OnlyThese);
        // The stored text is compared exactly. A capital first letter makes it unknown, and the
        // reader falls back to AllApps instead of guessing.
        defaults.setString("apps.mode", "OnlyThese");
        QCOMPARE(AppRulesStore(defaults, directory, ownID).mode(), AppMode::AllApps);
    }

    void rulesRoundTripAndRemovingADefaultRuleFollowsTheMode()
    {
        const QString path = m_files.freshPath();
        UserDefaults defaults(path);
        FakeApplicationDirectory directory;
        {
            AppRulesStore store(defaults, directory, ownID);
            QSignalSpy changed(&store, &AppRulesStore::rulesChanged);
            store.setRule({"code", "Visual Studio Code", false});
            QCOMPARE(changed.size(), 1);
            QVERIFY(!defaults.contains("apps.rules.v1")); // assigning does not store
            store.save();
            // No save() follows this removal, yet the store reopened below no longer has the
            // terminal rule, so removing a rule reaches the defaults without that call.
            store.removeRule(terminal);
            QCOMPARE(changed.size(), 2);
            // Without a rule the mode decides, and in AllApps that means allowed. Removing a
            // default "off" rule therefore switches the app on.
            QVERIFY(store.isAllowed(terminal));
            const std::optional<QByteArray> saved = defaults.data("apps.rules.v1");
            // Removing a rule that does not exist changes nothing: no signal is sent and the
            // stored bytes stay the same.
            store.removeRule("org.example.NoRule");
            QCOMPARE(changed.size(), 2);
            QCOMPARE(defaults.data("apps.rules.v1"), saved);
        }
        const AppRulesStore reopened(defaults, directory, ownID);
        // Seven default rules, plus "code", minus the terminal, makes seven again. The default
        // rule that was removed is not put back on loading.
        QCOMPARE(reopened.rules().size(), 7);
        QCOMPARE(reopened.rules().value("code"), (Rule {"code", "Visual Studio Code", false}));
        QVERIFY(!reopened.rules().contains(terminal));
        // OrderedJson keeps members in the order they were written, so the dump also pins that
        // order: bundleID, name, allowed.
        const OrderedJson stored = OrderedJson::parse(defaults.data("apps.rules.v1")->toStdString());
        QCOMPARE(stored["code"].dump(), R"({"bundleID":"code","name":"Visual Studio Code","allowed":false})");
    }

    void unreadableRulesFallBackAndAreKeptAside_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("rule without allowed") << QByteArray(R"({"code":{"bundleID":"code","name":"Code"}})");
        QTest::newRow("allowed as text") << QByteArray(R"({"code":{"bundleID":"code","name":"Code","allowed":"no"}})");
        // Rule "a" is valid, but the test expects 7 rules and not 8: one bad entry makes the whole
        // stored value unreadable, and nothing is taken from it.
        QTest::newRow("one good, one bad") << QByteArray(
            R"({"a":{"bundleID":"a","name":"A","allowed":true},"b":{"bundleID":"b","name":null,"allowed":true}})");
        QTest::newRow("a list") << QByteArray(R"([{"bundleID":"code","name":"Code","allowed":true}])");
    }

    void unreadableRulesFallBackAndAreKeptAside()
    {
        QFETCH(QByteArray, stored);
        UserDefaults defaults(m_files.freshPath());
        defaults.setData("apps.rules.v1", stored);
        FakeApplicationDirectory directory;
        AppRulesStore store(defaults, directory, ownID);
        QCOMPARE(store.rules().size(), 7);
        QVERIFY(!store.isAllowed(terminal));
        // Loading leaves the unreadable bytes where they are. They move to another key when save()
        // is about to replace them.
        QCOMPARE(defaults.data("apps.rules.v1"), std::optional(stored));

        store.setRule({"code", "Code", false});
        store.save();
        // The key starts with this prefix and has a varying end, so it is found by filtering. It
        // must hold the exact bytes that could not be read.
        const QStringList aside = defaults.keys().filter(QStringLiteral("apps.rules.v1.unreadable-"));
        QCOMPARE(aside.size(), 1);
        QCOMPARE(defaults.data(aside.first()), std::optional(stored));
        // Seven default rules plus "code" were saved under the usual key, which is readable again.
        QCOMPARE(AppRulesStore(defaults, directory, ownID).rules().size(), 8);
    }

    void rowsOfAFreshStart()
    {
        UserDefaults defaults(m_files.freshPath());
        FakeApplicationDirectory directory;
        directory.install(terminal, "Terminal");
        directory.install("code", "Code – OSS");
        directory.install("firefox-esr", "Firefox ESR");
        // Installed, but neither running nor suggested and without a rule, so it gets no row in
        // the expected list.
        directory.install("org.example.Unlisted", "Unlisted");
        directory.running = {
            {"org.mozilla.Thunderbird", "Thunderbird Mail", 11},
            {"xterm", "", 12},
            {ownID, "Scrivlet", 13},
            {"code", "Code (running)", 14},
        };
        const AppRulesStore store(defaults, directory, ownID);
        const QList<Row> rows = store.rows();
        QCOMPARE(rows,
            (QList<Row> {
                // A running app is named by its running name, an installed suggested app from the table.
                {"code", "Code (running)", true, "Allowed", true},
                {"firefox-esr", "Firefox", true, "Allowed", false},
                {terminal, "Terminal", false, "Off: you turned it off", false},
                {"org.mozilla.Thunderbird", "Thunderbird Mail", true, "Allowed", true},
                {"xterm", "xterm", true, "Allowed", true},
            }));
    }

    void rowsInOnlyTheseMode()
    {
        UserDefaults defaults(m_files.freshPath());
        FakeApplicationDirectory directory;
        directory.install(terminal, "Terminal");
        directory.install(keyring, "Passwords and Keys");
        directory.running = {{"slack", "Slack", 1}};
        AppRulesStore store(defaults, directory, ownID);
        store.setMode(AppMode::OnlyThese);
        // Replaces the default "off" rule of the terminal, which would otherwise keep it off in
        // this mode too.
        store.setRule({terminal, "Terminal", true});
        const QList<Row> rows = store.rows();
        QCOMPARE(rowOf(rows, terminal), std::optional(Row {terminal, "Terminal", true, "Allowed", false}));
        QCOMPARE(rowOf(rows, "slack"), std::optional(Row {"slack", "Slack", false, "Off: not on your list", true}));
        // A password manager that is off carries its own note, in place of the "not on your list"
        // or "you turned it off" that other apps get.
        QCOMPARE(rowOf(rows, keyring),
            std::optional(
                Row {keyring, "Passwords and Keys", false, "Off: password fields are always skipped", false}));
    }

    // The note follows the present state: without a rule KWalletManager is allowed like any other
    // app in AllApps, and the password note appears once a rule switches it off.
    void passwordManagerNotes()
    {
        UserDefaults defaults(m_files.freshPath());
        FakeApplicationDirectory directory;
        directory.running = {{kwallet, "KWalletManager", 1}};
        AppRulesStore store(defaults, directory, ownID);
        QCOMPARE(rowOf(store.rows(), kwallet)->note, QStringLiteral("Allowed"));
        store.setRule({kwallet, "KWalletManager", false});
        QCOMPARE(rowOf(store.rows(), kwallet)->note, QStringLiteral("Off: password fields are always skipped"));
    }

    void whichRulesShowAsRows()
    {
        UserDefaults defaults(m_files.freshPath());
        FakeApplicationDirectory directory;
        AppRulesStore store(defaults, directory, ownID);
        store.setRule({"org.example.Uninstalled", "Gone App", false});
        store.setRule({ownID, "Scrivlet", false});
        // Set after the store was built, and rows() still sees it, so the running apps are looked
        // up when rows are asked for. The rule for ownID above must not produce a row.
        directory.running = {{"org.kde.konsole", "Konsole (KDE)", 5}};
        const QList<Row> rows = store.rows();
        // Default rules of apps neither running nor installed stay hidden; the user's own rule shows.
        QCOMPARE(desktopEntryIdsOf(rows), (QStringList {"org.example.Uninstalled", "org.kde.konsole"}));
        QCOMPARE(rowOf(rows, "org.example.Uninstalled")->name, QStringLiteral("Gone App"));
        // A running app with a rule: one row, named by the rule.
        QCOMPARE(rowOf(rows, "org.kde.konsole"),
            std::optional(Row {"org.kde.konsole", "Konsole", false, "Off: you turned it off", true}));
    }

    void rowsSortIgnoringLetterCase()
    {
        UserDefaults defaults(m_files.freshPath());
        FakeApplicationDirectory directory;
        // Sorting by character code would give Alpha, Gamma, alpha, beta, with "c" among the first
        // two. Ignoring case puts both alphas first, then beta and Gamma.
        directory.running = {{"b", "beta", 1}, {"a2", "Alpha", 2}, {"c", "Gamma", 3}, {"a1", "alpha", 4}};
        const QStringList ids = desktopEntryIdsOf(AppRulesStore(defaults, directory, ownID).rows());
        QCOMPARE(ids.size(), 4);
        // The two alphas compare equal without case, so their mutual order is left open and they
        // are compared as a set.
        QCOMPARE(QSet<QString>(ids.begin(), ids.begin() + 2), (QSet<QString> {"a1", "a2"}));
        QCOMPARE(ids.mid(2), (QStringList {"b", "c"}));
    }

    void iconsOfInstalledAppsOnly()
    {
        UserDefaults defaults(m_files.freshPath());
        FakeApplicationDirectory directory;
        directory.install("code");
        const AppRulesStore store(defaults, directory, ownID);
        QVERIFY(store.appIcon("code"));
        QCOMPARE(store.appIcon("slack"), std::nullopt);
    }

    void tablesKeepTheirSize()
    {
        // Adding or removing a default rule also shifts the rule counts expected in the tests
        // above.
        QCOMPARE(AppRulesStore::defaultRules().size(), 7);
        QCOMPARE(AppRulesStore::suggestedApps().size(), 15);
        QVERIFY(AppRulesStore::isPasswordManager(keyring));
        QVERIFY(AppRulesStore::isPasswordManager("org.keepassxc.KeePassXC"));
        QVERIFY(!AppRulesStore::isPasswordManager(terminal));
    }
};

// The test class is defined in this source file, so the moc output has to be included after it for
// the meta-object code to be built.
QTEST_MAIN(TestAppRulesStore)
#include "test_app_rules_store.moc"
