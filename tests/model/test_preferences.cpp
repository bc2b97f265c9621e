/*
 * Checks how Preferences maps typed settings to keys in a UserDefaults store: the default for a
 * missing key, the value after a write, and the reading of a value with the wrong shape. Except
 * for the raw value test, each one opens a store, puts Preferences on top and compares the typed
 * getters with what they should give or with the raw keys. Opening a second store on the same path
 * stands in for a restart. The setters report through two signals, one before the write and one
 * after it, and stay silent when the value is the same.
 */
#include "core/UserDefaults.h"
#include "model/Preferences.h"
#include "support/SettingsFiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using Setting = Preferences::Setting;

class TestPreferences : public QObject
{
    Q_OBJECT

private:
    // The tests count on a path with no settings behind it; the checks for missing keys would fail
    // on one already written to.
    QString freshPath() { return m_files.freshPath(); }

    testing::SettingsFiles m_files;

private slots:
    void emptyDomainGivesTheDefaultsAndWritesNothing()
    {
        UserDefaults defaults(freshPath());
        const Preferences preferences(defaults);
        QCOMPARE(preferences.hasCompletedOnboarding(), false);
        QCOMPARE(preferences.defaultEngine(), std::nullopt);
        QCOMPARE(preferences.replaceMode(), ReplaceMode::Preview);
        QCOMPARE(preferences.keepLanguage(), true);
        QCOMPARE(preferences.emptySelection(), EmptySelectionBehavior::WholeField);
        QCOMPARE(preferences.insertMethod(), InsertMethod::Paste);
        QCOMPARE(preferences.playSound(), false);
        QCOMPARE(preferences.showConfirmation(), true);
        QCOMPARE(preferences.showInTaskbar(), false);
        QCOMPARE(preferences.paletteShortcut(), std::optional(KeyCombo {49, 0x1800, "Space"}));
        QCOMPARE(preferences.checkForUpdates(), true);
        QCOMPARE(preferences.lastUpdateCheck(), std::nullopt);
        QCOMPARE(preferences.historyRetentionDays(), 7);
        QCOMPARE(preferences.keepModelLoadedMinutes(), 15);
        QCOMPARE(preferences.loadModelAtLaunch(), true);
        QCOMPARE(preferences.appearanceMode(), AppearanceMode::System);
        QCOMPARE(preferences.themeID(), QStringLiteral("sky"));
        QCOMPARE(preferences.useMemory(), true);
        QCOMPARE(preferences.learnFromFixes(), false);
        // Reading must leave no trace. If a getter stored its default, a later change of that
        // default would not reach people who never chose a value.
        QVERIFY(defaults.keys().isEmpty());
        QVERIFY(!QFile::exists(defaults.filePath()));
    }

    // Each value set here differs from its default, so a setter that fails to write shows up as
    // the default after reopening.
    void everySettingPersists()
    {
        const QString path = freshPath();
        // The 123 milliseconds check that the date is stored more finely than in whole seconds.
        const QDateTime checked = QDateTime::fromMSecsSinceEpoch(1765700000123, Qt::UTC);
        {
            // The inner scope destroys these objects before the same path is opened again, so the
            // values read below cannot come from them.
            UserDefaults defaults(path);
            Preferences preferences(defaults);
            preferences.setHasCompletedOnboarding(true);
            preferences.setDefaultEngine(EngineChoice::provider("openai", "gpt"));
            preferences.setReplaceMode(ReplaceMode::Instant);
            preferences.setKeepLanguage(false);
            preferences.setEmptySelection(EmptySelectionBehavior::Nothing);
            preferences.setInsertMethod(InsertMethod::Accessibility);
            preferences.setPlaySound(true);
            preferences.setShowConfirmation(false);
            preferences.setShowInTaskbar(true);
            preferences.setPaletteShortcut(KeyCombo {35, 0x1100, "P"});
            preferences.setCheckForUpdates(false);
            preferences.setLastUpdateCheck(checked);
            preferences.setHistoryRetentionDays(30);
            // Minus one must come back as it is, neither clamped nor replaced by the default of
            // 15.
            preferences.setKeepModelLoadedMinutes(-1);
            preferences.setLoadModelAtLaunch(false);
            preferences.setAppearanceMode(AppearanceMode::Dark);
            preferences.setThemeID("forest");
            preferences.setUseMemory(false);
            preferences.setLearnFromFixes(true);
        }
        UserDefaults defaults(path);
        const Preferences preferences(defaults);
        QCOMPARE(preferences.hasCompletedOnboarding(), true);
        QCOMPARE(preferences.defaultEngine(), std::optional(EngineChoice::provider("openai", "gpt")));
        QCOMPARE(preferences.replaceMode(), ReplaceMode::Instant);
        QCOMPARE(preferences.keepLanguage(), false);
        QCOMPARE(preferences.emptySelection(), EmptySelectionBehavior::Nothing);
        QCOMPARE(preferences.insertMethod(), InsertMethod::Accessibility);
        QCOMPARE(preferences.playSound(), true);
        QCOMPARE(preferences.showConfirmation(), false);
        QCOMPARE(preferences.showInTaskbar(), true);
        QCOMPARE(preferences.paletteShortcut(), std::optional(KeyCombo {35, 0x1100, "P"}));
        QCOMPARE(preferences.checkForUpdates(), false);
        QCOMPARE(preferences.lastUpdateCheck(), std::optional(checked));
        QCOMPARE(preferences.historyRetentionDays(), 30);
        QCOMPARE(preferences.keepModelLoadedMinutes(), -1);
        QCOMPARE(preferences.loadModelAtLaunch(), false);
        QCOMPARE(preferences.appearanceMode(), AppearanceMode::Dark);
        QCOMPARE(preferences.themeID(), QStringLiteral("forest"));
        QCOMPARE(preferences.useMemory(), false);
        QCOMPARE(preferences.learnFromFixes(), true);
        // The getters would still agree if a key or raw value were renamed for reading and writing
        // alike. These raw reads pin the stored form, which settings files already written depend
        // on.
        QCOMPARE(defaults.string("fix.replaceMode"), std::optional<QString>("instant"));
        QCOMPARE(defaults.string("appearance.mode"), std::optional<QString>("dark"));
        QCOMPARE(defaults.integer("history.retentionDays"), std::optional<qint64>(30));
        // Compared byte for byte, so the member order and the compact form of the JSON count too.
        QCOMPARE(defaults.data("engine.default"),
            std::optional(QByteArray(R"({"provider":{"providerID":"openai","model":"gpt"}})")));
    }

    // Never set, switched off and unreadable are told apart.
    void paletteShortcutIsReadThreeWays_data()
    {
        QTest::addColumn<QString>("stored"); // "absent", "string", or the data
        QTest::addColumn<std::optional<KeyCombo>>("shortcut");
        QTest::newRow("absent") << "absent" << std::optional(Preferences::defaultPaletteShortcut());
        // Zero bytes under the key are a value of their own, meaning switched off, unlike a
        // missing key.
        QTest::newRow("empty data: off") << "" << std::optional<KeyCombo>();
        // A value of another type reads as off, not as the default: only a missing key brings the
        // default back.
        QTest::newRow("a string") << "string" << std::optional<KeyCombo>();
        QTest::newRow("not JSON") << "{keyCode" << std::optional<KeyCombo>();
        // 6144 is 0x1800 in decimal. One missing member makes the whole combination unreadable;
        // there is no partial result.
        QTest::newRow("no keyLabel") << R"({"keyCode":5,"carbonModifiers":6144})" << std::optional<KeyCombo>();
        QTest::newRow("a combination") << R"({"keyCode":5,"carbonModifiers":6144,"keyLabel":"G"})"
                                       << std::optional(KeyCombo {5, 0x1800, "G"});
    }

    void paletteShortcutIsReadThreeWays()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<KeyCombo>, shortcut);
        UserDefaults defaults(freshPath());
        // The column carries two marker words, so neither can serve as data in a row. For absent
        // nothing is written and the key stays missing.
        if (stored == "string")
            defaults.setString("shortcut.palette", QStringLiteral("⌃⌥Space"));
        else if (stored != "absent")
            defaults.setData("shortcut.palette", stored.toUtf8());
        QCOMPARE(Preferences(defaults).paletteShortcut(), shortcut);
    }

    void switchedOffPaletteShortcutStaysOffAfterARestart()
    {
        const QString path = freshPath();
        {
            UserDefaults defaults(path);
            // Off has to be written as empty data. Removing the key instead would bring the
            // default back at the next start.
            Preferences(defaults).setPaletteShortcut(std::nullopt);
            QCOMPARE(defaults.data("shortcut.palette"), std::optional(QByteArray()));
        }
        UserDefaults defaults(path);
        QCOMPARE(Preferences(defaults).paletteShortcut(), std::nullopt);
        defaults.remove("shortcut.palette");
        QCOMPARE(Preferences(defaults).paletteShortcut(), std::optional(Preferences::defaultPaletteShortcut()));
    }

    void defaultEngineNoneRemovesTheKeyAndBadJsonStaysUntilAssigned()
    {
        UserDefaults defaults(freshPath());
        defaults.setData("engine.default", QByteArray(R"({"local":{}})"));
        Preferences preferences(defaults);
        QCOMPARE(preferences.defaultEngine(), std::nullopt);
        // Reading may not clean up a value it cannot decode; the bytes stay until a setter
        // replaces them.
        QCOMPARE(defaults.data("engine.default"), std::optional(QByteArray(R"({"local":{}})")));

        preferences.setDefaultEngine(EngineChoice::local("m"));
        QCOMPARE(preferences.decodeEngine("engine.default"), std::optional(EngineChoice::local("m")));
        // No engine is stored as a missing key. The shortcut cannot do this, since its missing key
        // means the default combination.
        preferences.setDefaultEngine(std::nullopt);
        QVERIFY(!defaults.contains("engine.default"));
    }

    // Wrong types and unknown choices give the default, with no conversion: the text 30 does not
    // become the number 30, and retention stays at 7.
    void storedValuesOfOtherShapes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        // Raw values are case-sensitive, so Instant is unknown and the result is Preview.
        QTest::newRow("capitalised raw value") << "fix.replaceMode" << QVariant("Instant");
        QTest::newRow("accessibility") << "fix.insertMethod" << QVariant("accessibility");
        QTest::newRow("retention as text") << "history.retentionDays" << QVariant("30");
        // Zero must come back as a number of days and not be taken for a missing value.
        QTest::newRow("retention zero") << "history.retentionDays" << QVariant(qint64(0));
        QTest::newRow("sound as integer") << "fix.playSound" << QVariant(qint64(1));
        QTest::newRow("memory as text") << "memory.enabled" << QVariant("no");
        QTest::newRow("unknown appearance") << "appearance.mode" << QVariant("sepia");
        // Unlike an unknown appearance, an unknown theme name is handed back unchanged, so whoever
        // looks the theme up has to cope with it.
        QTest::newRow("unknown theme") << "appearance.theme" << QVariant("nowhere");
        QTest::newRow("check date as text") << "updates.lastCheck" << QVariant("yesterday");
    }

    void storedValuesOfOtherShapes()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        UserDefaults defaults(freshPath());
        if (stored.typeId() == QMetaType::QString)
            defaults.setString(key, stored.toString());
        else
            defaults.setInteger(key, stored.toLongLong());
        const Preferences preferences(defaults);
        // A row with a new key needs its own branch here; otherwise it falls through to the update
        // check comparison at the end.
        if (key == "fix.replaceMode")
            QCOMPARE(preferences.replaceMode(), ReplaceMode::Preview);
        else if (key == "fix.insertMethod")
            QCOMPARE(preferences.insertMethod(), InsertMethod::Accessibility);
        else if (key == "history.retentionDays")
            QCOMPARE(preferences.historyRetentionDays(), stored.typeId() == QMetaType::QString ? 7 : 0);
        else if (key == "fix.playSound")
            QCOMPARE(preferences.playSound(), false);
        else if (key == "memory.enabled")
            QCOMPARE(preferences.useMemory(), true);
        else if (key == "appearance.mode")
            QCOMPARE(preferences.appearanceMode(), AppearanceMode::System);
        else if (key == "appearance.theme")
            QCOMPARE(preferences.themeID(), QStringLiteral("nowhere"));
        else
            QCOMPARE(preferences.lastUpdateCheck(), std::nullopt);
    }

    void observersAreToldBeforeTheValueIsStored()
    {
        UserDefaults defaults(freshPath());
        Preferences preferences(defaults);
        QList<std::pair<QString, ReplaceMode>> seen;
        connect(&preferences, &Preferences::aboutToChange, this, [&](Setting setting) {
            QCOMPARE(setting, Setting::ReplaceMode);
            // The getter still gives the old value at this point and the key does not exist yet,
            // so an observer can capture the previous state.
            seen.append({QStringLiteral("about to change"), preferences.replaceMode()});
            QVERIFY(!defaults.contains("fix.replaceMode"));
        });
        connect(&preferences, &Preferences::changed, this, [&](Setting setting) {
            QCOMPARE(setting, Setting::ReplaceMode);
            seen.append({QStringLiteral("changed"), preferences.replaceMode()});
            QCOMPARE(defaults.string("fix.replaceMode"), std::optional<QString>("instant"));
        });
        preferences.setReplaceMode(ReplaceMode::Instant);
        // Comparing the whole list proves that each signal came once and in this order. The checks
        // inside a lambda that never ran would prove nothing.
        QCOMPARE(seen,
            (QList<std::pair<QString, ReplaceMode>> {
                {"about to change", ReplaceMode::Preview}, {"changed", ReplaceMode::Instant}}));
    }

    void assigningTheCurrentValueWritesTheKeyAndTellsNobody()
    {
        UserDefaults defaults(freshPath());
        // This text reads as the default 7, so setting 7 below is no change for observers, yet it
        // must replace the text with a number.
        defaults.setString("history.retentionDays", "a week");
        Preferences preferences(defaults);
        QSignalSpy before(&preferences, &Preferences::aboutToChange);
        QSignalSpy after(&preferences, &Preferences::changed);
        // The four assignments equal what the getters already return. Nobody is told, but a
        // default becomes an explicit choice in the store because its key is written.
        preferences.setKeepLanguage(true);
        preferences.setHistoryRetentionDays(7);
        preferences.setPaletteShortcut(KeyCombo {49, 0x1800, "Space"});
        // For the date, no value means no key, so nothing is written here.
        preferences.setLastUpdateCheck(std::nullopt);
        QCOMPARE(before.size(), 0);
        QCOMPARE(after.size(), 0);
        QCOMPARE(defaults.boolValue("fix.keepLanguage"), std::optional(true));
        QCOMPARE(defaults.integer("history.retentionDays"), std::optional<qint64>(7));
        QVERIFY(defaults.contains("shortcut.palette"));
        QVERIFY(!defaults.contains("updates.lastCheck"));

        preferences.setPaletteShortcut(KeyCombo {49, 0x1800, "space"}); // another label is another value
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().first().value<Setting>(), Setting::PaletteShortcut);
    }

    void lastUpdateCheckNoneRemovesTheKey()
    {
        UserDefaults defaults(freshPath());
        Preferences preferences(defaults);
        preferences.setLastUpdateCheck(QDateTime::currentDateTimeUtc());
        // Makes sure the key exists first, so that its absence below is the work of the second
        // call.
        QVERIFY(defaults.contains("updates.lastCheck"));
        preferences.setLastUpdateCheck(std::nullopt);
        QVERIFY(!defaults.contains("updates.lastCheck"));
    }

    void choicesHaveTheirRawValues()
    {
        QCOMPARE(allCases<ReplaceMode>(), (QList {ReplaceMode::Preview, ReplaceMode::Instant}));
        QCOMPARE(rawValue(EmptySelectionBehavior::WholeField), QStringLiteral("wholeField"));
        QCOMPARE(choiceFromRawValue<EmptySelectionBehavior>("nothing"), std::optional(EmptySelectionBehavior::Nothing));
        // No match gives an empty result; falling back to a default is left to the getters in
        // Preferences.
        QCOMPARE(choiceFromRawValue<InsertMethod>("Paste"), std::nullopt);
        QCOMPARE(rawValue(AppearanceMode::Light), QStringLiteral("light"));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
