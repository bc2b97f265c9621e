/*
 * Checks how ActionStore loads, changes and saves the list of writing actions. The list is kept as
 * JSON bytes under one settings key; loading merges missing built-ins in memory, and edits made
 * through the store write the list back. Each test builds a Fixture on its own settings path,
 * optionally with stored bytes, and then compares three results: the list in memory, the list as
 * stored, and the counts of saves and onChange calls. A change that must be saved does not always
 * have to call onChange, so the two are counted apart.
 */
#include "core/UserDefaults.h"
#include "model/ActionStore.h"
#include "support/FileInspection.h"
#include "support/SettingsFiles.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace scrivlet;

namespace {

const QString key = QStringLiteral("actions.v1");

// Uses the same toJson as the actions themselves, so stored lists in the tests follow the current
// format.
QByteArray encode(const QList<WritingAction>& actions)
{
    OrderedJson list = OrderedJson::array();
    for (const WritingAction& action : actions)
        list.push_back(action.toJson());
    return QByteArray::fromStdString(list.dump());
}

QStringList idsOf(const QList<WritingAction>& actions)
{
    QStringList ids;
    for (const WritingAction& action : actions)
        ids.append(action.id);
    return ids;
}

// Starts from a built-in so that the remaining fields hold valid values. The shortcut is always
// replaced, by none unless one is given, so the built-in's own shortcut cannot cause a conflict by
// accident.
WritingAction ownAction(const QString& id, std::optional<KeyCombo> shortcut = std::nullopt)
{
    WritingAction action = *WritingAction::builtIn("clearer");
    action.id = id;
    action.name = QStringLiteral("Own ") + id;
    action.isBuiltIn = false;
    action.shortcut = shortcut;
    return action;
}

KeyCombo controlOption(std::uint32_t keyCode, const char* label)
{
    // The modifiers are the same for each combo built here, so two of them differ just by key code
    // and label.
    return KeyCombo {keyCode, 0x1800, QString::fromLatin1(label)};
}

// A store over its own settings file, counting saves of the action list and calls of onChange.
struct Fixture
{
    // The order matters: stored bytes go in before the store is built, because it reads them on
    // construction, and the save counter is connected last, so the setup write is not counted. The
    // lambdas hold this, so a Fixture must stay where it was built.
    explicit Fixture(const QString& path, std::optional<QByteArray> stored = std::nullopt)
        : defaults(path)
    {
        if (stored)
            defaults.setData(key, *stored);
        store.emplace(defaults);
        store->onChange = [this] { ++callbacks; };
        // The signal fires with the name of the changed key. The filter leaves out other keys,
        // such as the copies of unreadable values, so saves counts writes of the list itself.
        QObject::connect(&defaults, &UserDefaults::changed, [this](const QString& changed) {
            if (changed == key)
                ++saves;
        });
    }

    // Decodes what the settings hold, not what the store has in memory, and gives an empty list if
    // the key is absent. The bytes must be valid: a failed fromJson would be dereferenced.
    QList<WritingAction> storedList() const
    {
        const std::optional<QByteArray> bytes = defaults.data(key);
        if (!bytes)
            return {};
        QList<WritingAction> actions;
        for (const OrderedJson& element : OrderedJson::parse(bytes->toStdString()))
            actions.append(*WritingAction::fromJson(element));
        return actions;
    }

    // Declared before the store, so it is built first and destroyed last; the store works on it by
    // reference.
    UserDefaults defaults;
    std::optional<ActionStore> store;
    int saves = 0;
    int callbacks = 0;
};

} // namespace

class TestActionStore : public QObject
{
    Q_OBJECT

private:
    QString freshPath() { return m_files.freshPath(); }

    testing::SettingsFiles m_files;

private slots:
    void nothingStoredGivesTheBuiltInsAndWritesNothing()
    {
        Fixture fixture(freshPath());
        QCOMPARE(fixture.store->actions(), WritingAction::builtIns());
        QVERIFY(!fixture.defaults.contains(key));
        // Not even an empty file may appear just because the store was opened.
        QVERIFY(!QFile::exists(fixture.defaults.filePath()));
    }

    void newerBuiltInsAreMergedWithoutATakenShortcut()
    {
        // The first eight of nine built-ins stand for a list saved before "prompt" existed.
        QList<WritingAction> older = WritingAction::builtIns().mid(0, 8);
        older[2].shortcut = controlOption(34, "I"); // "shorter" moved to Ctrl+Alt+I, prompt's default
        older[0].name = QStringLiteral("My fixer");
        // Moves the renamed "fix" to the end, so the check also proves that merging does not sort
        // the stored actions back into the default order.
        older.move(0, 7);
        const QByteArray stored = encode(older);
        Fixture fixture(freshPath(), stored);

        const QList<WritingAction>& actions = fixture.store->actions();
        QCOMPARE(actions.size(), 9);
        QCOMPARE(actions.mid(0, 8), older); // stored order and edits kept
        QCOMPARE(actions.last().id, QStringLiteral("prompt"));
        // "shorter" already has the shortcut "prompt" would bring along. The user's choice wins,
        // and the new action arrives without one.
        QCOMPARE(actions.last().shortcut, std::nullopt);
        QCOMPARE(fixture.defaults.data(key), std::optional(stored)); // not written back
    }

    void mergedBuiltInKeepsItsShortcutWhenFree()
    {
        Fixture fixture(freshPath(), encode({ownAction("A1")}));
        QCOMPARE(idsOf(fixture.store->actions()).first(), QStringLiteral("A1"));
        // The nine built-ins are appended after the own action in their default order, with their
        // shortcuts, since "A1" uses none of them.
        QCOMPARE(fixture.store->actions().mid(1), WritingAction::builtIns());
    }

    void unreadableListFallsBackAndIsKeptAsideBeforeTheNextSave_data()
    {
        QTest::addColumn<QByteArray>("stored");
        OrderedJson list = OrderedJson::parse(encode({ownAction("A1"), ownAction("A2")}).toStdString());
        // The first element stays valid. One bad element still makes the whole list unreadable, so
        // the good one is not loaded alone.
        list[1].erase("creativity");
        QTest::newRow("an element without creativity") << QByteArray::fromStdString(list.dump());
        list = OrderedJson::parse(encode({ownAction("A1")}).toStdString());
        list[0]["isEnabled"] = "yes";
        QTest::newRow("isEnabled as text") << QByteArray::fromStdString(list.dump());
        QTest::newRow("not JSON") << QByteArray("[{\"id\":");
        QTest::newRow("an object, not a list") << QByteArray("{}");
    }

    void unreadableListFallsBackAndIsKeptAsideBeforeTheNextSave()
    {
        QFETCH(QByteArray, stored);
        Fixture fixture(freshPath(), stored);
        // The built-ins stand in, and the stored bytes stay in place so that merely opening the
        // store loses nothing.
        QCOMPARE(fixture.store->actions(), WritingAction::builtIns());
        QCOMPARE(fixture.defaults.data(key), std::optional(stored)); // untouched until a save

        // The first save is the point where the old bytes would be lost, so the copy has to exist
        // by then.
        fixture.store->addNew();
        const QStringList aside
            = fixture.defaults.keys().filter(QRegularExpression(QStringLiteral("^actions\\.v1\\.unreadable-")));
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fixture.defaults.data(aside.first()), std::optional(stored));
        // Nine built-ins and the one just added.
        QCOMPARE(fixture.storedList().size(), 10);

        // Later saves leave the kept value alone and keep no second copy.
        fixture.store->addNew();
        QCOMPARE(fixture.defaults.keys().filter(QStringLiteral("unreadable")).size(), 1);
    }

    void storedValueOfAnotherTypeIsKeptAsideToo()
    {
        Fixture fixture(freshPath());
        // The text would be a valid empty list, but it is stored as a string where a data value is
        // expected, so it counts as unreadable.
        fixture.defaults.setString(key, QStringLiteral("[]"));
        // The fixture's own store was built before the string was set and read nothing, so a
        // second one is needed to meet it.
        ActionStore store(fixture.defaults);
        QCOMPARE(store.actions(), WritingAction::builtIns());
        store.save(false);
        const QStringList aside = fixture.defaults.keys().filter(QStringLiteral("actions.v1.unreadable-"));
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fixture.defaults.string(aside.first()), std::optional(QStringLiteral("[]")));
    }

    // A data value whose base64 is broken has no bytes to copy: the stored entry itself is kept.
    void undecodableValueIsKeptAsideAsStored()
    {
        const QString path = freshPath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written straight to the file, because setData would encode the bytes properly and could
        // not produce this entry.
        file.write(R"({"actions.v1": {"type": "data", "value": "{not base64}"}})");
        file.close();
        Fixture fixture(path);
        QCOMPARE(fixture.store->actions(), WritingAction::builtIns());
        fixture.store->addNew();
        // The check below reads the file and not the settings object, so pending changes must be
        // on disk first.
        fixture.defaults.flush();

        const QByteArray written = test::contentsOf(path);
        const nlohmann::json stored = nlohmann::json::parse(written.cbegin(), written.cend());
        QStringList aside;
        for (const auto& [name, entry] : stored.items()) {
            if (QString::fromStdString(name).startsWith(QStringLiteral("actions.v1.unreadable-")))
                aside.append(
                    QString::fromStdString(entry["type"].get<std::string>() + ":" + entry["value"].get<std::string>()));
        }
        QCOMPARE(aside, QStringList {QStringLiteral("data:{not base64}")});
    }

    void savedListReadsBack()
    {
        const QString path = freshPath();
        Fixture fixture(path);
        WritingAction added = fixture.store->addNew();
        added.engine = EngineChoice::local("m");
        added.targetLanguage = QStringLiteral("German");
        fixture.store->update(added);
        // Opened while the fixture still exists: the saved list must be readable by path without
        // closing the first settings object.
        UserDefaults reopened(path);
        QCOMPARE(ActionStore(reopened).actions(), fixture.store->actions());
    }

    void updateSavesAndNotifiesOnlyWhatMatters()
    {
        Fixture fixture(freshPath());
        QSignalSpy observed(&*fixture.store, &ActionStore::actionsChanged);
        WritingAction fix = *fixture.store->action("fix");

        // An update equal to the current action is no change: no save, no signal, no callback.
        fixture.store->update(fix);
        QCOMPARE(fixture.saves, 0);
        QCOMPARE(fixture.callbacks, 0);
        QCOMPARE(observed.size(), 0);

        fix.instructions = QStringLiteral("Fix it.");
        fixture.store->update(fix);
        // New instructions are saved and signalled to observers, but do not call onChange.
        QCOMPARE(fixture.saves, 1);
        QCOMPARE(fixture.callbacks, 0);
        QCOMPARE(observed.size(), 1);
        QCOMPARE(fixture.storedList().first().instructions, QStringLiteral("Fix it."));

        // Switching an action off does call onChange, and leaves 8 of the 9 enabled.
        fix.isEnabled = false;
        fixture.store->update(fix);
        QCOMPARE(fixture.saves, 2);
        QCOMPARE(fixture.callbacks, 1);
        QCOMPARE(fixture.store->enabledActions().size(), 8);

        // The key code stays the same; a new label alone already counts as a changed shortcut.
        fix.shortcut->keyLabel = QStringLiteral("g");
        fixture.store->update(fix);
        QCOMPARE(fixture.callbacks, 2);

        // An unknown id is ignored and not added, so the count stays at 3.
        fixture.store->update(ownAction("missing"));
        QCOMPARE(fixture.saves, 3);
    }

    void builtInsCannotBeDeleted()
    {
        Fixture fixture(freshPath());
        fixture.store->remove("fix");
        fixture.store->remove("nothing");
        QCOMPARE(fixture.store->actions(), WritingAction::builtIns());
        QCOMPARE(fixture.saves, 0);
        QCOMPARE(fixture.callbacks, 0);
    }

    void deletingRemovesEveryActionWithTheID()
    {
        // The id is stored twice. One removal takes both in a single save, leaving "A2" and the
        // nine merged built-ins, 10 in all.
        Fixture fixture(freshPath(), encode({ownAction("A1"), ownAction("A2"), ownAction("A1")}));
        fixture.store->remove("A1");
        QCOMPARE(idsOf(fixture.store->actions()).mid(0, 2), (QStringList {"A2", "fix"}));
        QCOMPARE(fixture.store->actions().size(), 10);
        QCOMPARE(fixture.saves, 1);
        QCOMPARE(fixture.callbacks, 1);
    }

    void duplicateStandsAfterItsOriginal()
    {
        Fixture fixture(freshPath());
        // Index 4 is "formal" in the default order, so its copy is expected at index 5.
        WritingAction formal = fixture.store->actions()[4];
        formal.engine = EngineChoice::onDevice();
        formal.isEnabled = false;
        fixture.store->update(formal);

        const WritingAction copy = fixture.store->duplicate(formal);
        QCOMPARE(fixture.store->actions()[5], copy);
        QCOMPARE(copy.name, QStringLiteral("Make it formal copy"));
        // The copy gives up the shortcut because two actions must not share one; engine, enabled
        // state and instructions are carried over.
        QCOMPARE(copy.shortcut, std::nullopt);
        QVERIFY(!copy.isBuiltIn);
        QCOMPARE(copy.engine, std::optional(EngineChoice::onDevice()));
        QVERIFY(!copy.isEnabled);
        QCOMPARE(copy.instructions, formal.instructions);
        // The id has to be a UUID in capitals without the braces that QUuid::toString adds by
        // default.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(copy.id)
                    .hasMatch());
        // One save for the update and one for the duplicate.
        QCOMPARE(fixture.saves, 2);
        QCOMPARE(fixture.callbacks, 2);

        // The original is not in the list, so there is no place to stand after, and the copy goes
        // to the end.
        const WritingAction orphan = fixture.store->duplicate(ownAction("gone"));
        QCOMPARE(fixture.store->actions().last(), orphan);
    }

    void duplicatedTranslateShowsItsName()
    {
        Fixture fixture(freshPath());
        const WritingAction copy = fixture.store->duplicate(*fixture.store->action("translate"));
        // Like any own action, the copy must show its stored name, although its original is the
        // translate action.
        QCOMPARE(copy.displayName(), QStringLiteral("Translate copy"));
    }

    void addNewAppendsAnOwnAction()
    {
        Fixture fixture(freshPath());
        const WritingAction added = fixture.store->addNew();
        QCOMPARE(fixture.store->actions().last(), added);
        QCOMPARE(added.name, QStringLiteral("Reply politely"));
        QCOMPARE(added.detail, QStringLiteral("Your own action."));
        QCOMPARE(added.symbol, QStringLiteral("wand.and.stars"));
        QCOMPARE(added.colorHex, QStringLiteral("47AED8"));
        QCOMPARE(added.instructions, QStringLiteral("Rewrite the text as a short, polite reply. Keep the meaning."));
        // QCOMPARE compares doubles with a small relative tolerance, so 0.3 needs no exact bit
        // match.
        QCOMPARE(added.creativity, 0.3);
        QVERIFY(added.isEnabled && !added.isBuiltIn && !added.shortcut && !added.engine && !added.targetLanguage);
        QCOMPARE(fixture.saves, 1);
        QCOMPARE(fixture.callbacks, 1);
    }

    void resetRestoresTheTableButKeepsEnabledAndFreesNoShortcut()
    {
        Fixture fixture(freshPath());
        WritingAction translate = *fixture.store->action("translate");
        translate.isEnabled = false;
        translate.targetLanguage = QStringLiteral("German");
        translate.name = QStringLiteral("Deutsch");
        translate.creativity = 0.9;
        translate.engine = EngineChoice::local("m");
        fixture.store->update(translate);
        // Hands translate's default shortcut to "fix", so translate loses it and cannot get it
        // back in the reset below.
        fixture.store->setShortcut(controlOption(17, "T"), "fix");
        // The setup has already saved and called back, so the reset is measured from here.
        const int saves = fixture.saves;
        const int callbacks = fixture.callbacks;

        fixture.store->resetToDefault("translate");
        const WritingAction restored = *fixture.store->action("translate");
        WritingAction expected = *WritingAction::builtIn("translate");
        // Two fields differ from the default: the action stays switched off as the user left it,
        // and the shortcut stays empty because "fix" holds it.
        expected.isEnabled = false;
        expected.shortcut.reset();
        QCOMPARE(restored, expected);
        QCOMPARE(fixture.store->action("fix")->shortcut, std::optional(controlOption(17, "T")));
        QCOMPARE(fixture.saves, saves + 1);
        QCOMPARE(fixture.callbacks, callbacks + 1);

        fixture.store->resetToDefault("fix"); // Ctrl+Alt+G is free again: "fix" gets it back
        QCOMPARE(fixture.store->action("fix")->shortcut, WritingAction::builtIn("fix")->shortcut);
    }

    void resettingAnOwnActionDoesNothing()
    {
        Fixture fixture(freshPath(), encode({ownAction("A1")}));
        // An own action has no default to return to, so the call changes nothing, just as with an
        // unknown id.
        fixture.store->resetToDefault("A1");
        fixture.store->resetToDefault("unknown");
        QCOMPARE(fixture.saves, 0);
        QCOMPARE(fixture.callbacks, 0);
    }

    void resetAllShortcutsGivesBackTheDefaults()
    {
        // "A1" holds the default shortcut of "fix", so "fix" is merged without one. The reset has
        // to clear "A1" before "fix" can have it back.
        Fixture fixture(freshPath(), encode({ownAction("A1", controlOption(5, "G"))}));
        fixture.store->setShortcut(controlOption(4, "H"), "clearer");
        fixture.store->resetAllShortcuts();
        QCOMPARE(fixture.store->action("A1")->shortcut, std::nullopt);
        for (const WritingAction& builtIn : WritingAction::builtIns())
            QCOMPARE(fixture.store->action(builtIn.id)->shortcut, builtIn.shortcut);
        // One save for setShortcut and one for the whole reset, not one per action.
        QCOMPARE(fixture.saves, 2);
        QCOMPARE(fixture.callbacks, 2);
    }

    void settingAShortcutTakesItFromEveryOtherAction()
    {
        const KeyCombo taken = controlOption(0, "A");
        // Two stored actions share the shortcut from the start, so stopping at the first holder
        // would leave a conflict.
        Fixture fixture(freshPath(), encode({ownAction("A1", taken), ownAction("A2", taken), ownAction("A3")}));
        fixture.store->setShortcut(taken, "A3");
        QCOMPARE(fixture.store->action("A1")->shortcut, std::nullopt);
        QCOMPARE(fixture.store->action("A2")->shortcut, std::nullopt);
        QCOMPARE(fixture.store->action("A3")->shortcut, std::optional(taken));
        // Taking the shortcut from two actions and giving it to a third is one change, with one
        // save and one callback.
        QCOMPARE(fixture.saves, 1);
        QCOMPARE(fixture.callbacks, 1);
        QCOMPARE(fixture.storedList(), fixture.store->actions());
    }

    void clearingAShortcutTouchesOnlyTheTarget()
    {
        Fixture fixture(freshPath());
        // No shortcut is not a value that can be taken from others: clearing one must leave the
        // remaining actions alone.
        fixture.store->setShortcut(std::nullopt, "shorter");
        QCOMPARE(fixture.store->action("shorter")->shortcut, std::nullopt);
        for (const QString& id : {"fix", "clearer", "friendlier"})
            QCOMPARE(fixture.store->action(id)->shortcut, WritingAction::builtIn(id)->shortcut);
        // An unknown target ends the call before anything is saved, so both counts stay at 1.
        fixture.store->setShortcut(controlOption(5, "G"), "unknown");
        QCOMPARE(fixture.saves, 1);
        QCOMPARE(fixture.callbacks, 1);
    }

    void move_data()
    {
        QTest::addColumn<QList<int>>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        const QStringList builtIns = idsOf(WritingAction::builtIns());
        // The target is a position in the list before the moved item is taken out: moving index 0
        // to 3 puts "fix" in front of "friendlier", which ends up as index 2.
        QTest::newRow("down") << QList<int> {0} << 3
                              << QStringList {"clearer", "shorter", "fix", "friendlier", "formal", "translate",
                                     "bullets", "summarize", "prompt"};
        // Position 9 is one past the last item and means the end. The two moved actions keep their
        // order among themselves.
        QTest::newRow("two to the end") << QList<int> {1, 3} << 9
                                        << QStringList {"fix", "shorter", "formal", "translate", "bullets", "summarize",
                                               "prompt", "clearer", "friendlier"};
        QTest::newRow("up") << QList<int> {8} << 0
                            << QStringList {"prompt", "fix", "clearer", "shorter", "friendlier", "formal", "translate",
                                   "bullets", "summarize"};
    }

    void move()
    {
        QFETCH(QList<int>, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        Fixture fixture(freshPath());
        fixture.store->move(from, to);
        QCOMPARE(idsOf(fixture.store->actions()), order);
        QCOMPARE(idsOf(fixture.storedList()), order);
        // Moving two actions is still a single change for onChange.
        QCOMPARE(fixture.callbacks, 1);
    }

    void assigningTheListDirectlyDoesNotSave()
    {
        Fixture fixture(freshPath());
        QSignalSpy observed(&*fixture.store, &ActionStore::actionsChanged);
        // Assigning an equal list is no change and sends no signal.
        fixture.store->setActions(WritingAction::builtIns());
        QCOMPARE(observed.size(), 0);
        // A different list is signalled to observers but not written; saving is left to the
        // caller.
        fixture.store->setActions(WritingAction::builtIns().mid(1));
        QCOMPARE(observed.size(), 1);
        QCOMPARE(fixture.saves, 0);
    }
};

QTEST_GUILESS_MAIN(TestActionStore)
#include "test_action_store.moc"
