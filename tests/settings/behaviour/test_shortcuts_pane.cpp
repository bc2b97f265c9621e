/*
 * Exercises the ShortcutsPane against a SettingsScene: one recorder row for each action and one
 * for the palette, plus the buttons and choices around them. Key presses and clicks go in through
 * the widgets, and the results are read from the action store, the preferences and the navigation.
 * Refused shortcuts are simulated by giving the fake a status and registering again. A change to
 * the action store makes the rows anew, so a recorder pointer has to be looked up again after one.
 */
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "platform/StoredKeyCodes.h"
#include "settings/SettingsScene.h"
#include "settings/behaviour/ShortcutsPane.h"
#include "settings/common/ShortcutRecorder.h"
#include "support/Screenshots.h"
#include "ui/Pill.h"
#include "ui/RadioMark.h"
#include "ui/Switch.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// Finds a recorder by the name of its action, or by the palette's name, whether or not it is
// visible. The result is null when no row has that name, and most callers use it unchecked.
ShortcutRecorder* recorder(QWidget& pane, const QString& name)
{
    for (ShortcutRecorder* found : pane.findChildren<ShortcutRecorder*>()) {
        if (found->accessibleName() == name)
            return found;
    }
    return nullptr;
}

// The texts of the labels and pills in the row of `recorder`.
QStringList rowTexts(ShortcutRecorder* recorder)
{
    QStringList texts;
    for (QLabel* label : recorder->parentWidget()->findChildren<QLabel*>()) {
        // Only direct children of the row count, which leaves out labels nested inside the
        // recorder or another widget. isHidden() asks about the label's own flag, so a label still
        // counts when the window around it isn't shown.
        if (!label->isHidden() && !label->text().isEmpty() && label->parentWidget() == recorder->parentWidget())
            texts.append(label->text());
    }
    // Pills are taken at any depth and even when hidden, so a test that expects a pill to be
    // missing needs it to be really gone.
    for (Pill* pill : recorder->parentWidget()->findChildren<Pill*>())
        texts.append(pill->text());
    return texts;
}

// The status takes effect when shortcuts are registered, hence the second step. Statuses set
// earlier on the fake are picked up by the same pass, so a test can mark several combinations and
// call this last.
void setFailures(SettingsScene& scene, const KeyCombo& heldElsewhere)
{
    scene.fake.shortcuts.setStatus(heldElsewhere.keyCode, heldElsewhere.modifierMask, GlobalShortcuts::inUseStatus);
    scene.coordinator.registerShortcuts();
}

} // namespace

class ShortcutsPaneTest : public QObject
{
    Q_OBJECT

private slots:
    void listsEveryActionAndThePalette()
    {
        SettingsScene scene;
        // Works on a copy: clearing isEnabled changes nothing in the store until update() writes
        // the action back.
        WritingAction shorter = *scene.state.actions().action(QStringLiteral("shorter"));
        shorter.isEnabled = false;
        scene.state.actions().update(shorter);
        // The desktop refuses the fix action's and the palette's keys, and the shorter action's.
        scene.fake.shortcuts.setStatus(
            5, StoredKeyCodes::controlMask | StoredKeyCodes::altMask, GlobalShortcuts::inUseStatus);
        setFailures(scene, *scene.state.prefs().paletteShortcut());

        auto* pane = new ShortcutsPane(ShortcutsServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        // The extra one is the palette's recorder. The disabled action is counted too, because
        // switching an action off doesn't remove its row.
        QCOMPARE(pane->findChildren<ShortcutRecorder*>().size(), scene.state.actions().actions().size() + 1);

        const QString inUse = QStringLiteral("Another app is already using this shortcut.");
        ShortcutRecorder* fix = recorder(*pane, QStringLiteral("Fix spelling & grammar"));
        QVERIFY(fix);
        // The failure text comes in addition to the "Default" pill here, whereas "Off" takes the
        // pill's place in the disabled action's row below.
        QVERIFY(rowTexts(fix).contains(QStringLiteral("Default")));
        QVERIFY(rowTexts(fix).contains(inUse));
        QVERIFY(!rowTexts(fix).contains(QStringLiteral("Off")));

        ShortcutRecorder* off = recorder(*pane, QStringLiteral("Make it shorter"));
        QVERIFY(rowTexts(off).contains(QStringLiteral("Off")));
        QVERIFY(!rowTexts(off).contains(QStringLiteral("Default")));

        ShortcutRecorder* palette = recorder(*pane, QStringLiteral("Quick actions palette"));
        QVERIFY(rowTexts(palette).contains(inUse));
        // In the palette's row the failure replaces the usual hint. The combination itself stays
        // set, as the next comparison shows: a refused registration doesn't clear the preference.
        QVERIFY(!rowTexts(palette).contains(QStringLiteral("Type what you want, like “make it friendlier”.")));
        QCOMPARE(palette->combo(), Preferences::defaultPaletteShortcut());
    }

    void recordersWriteThroughTheStores()
    {
        SettingsScene scene;
        auto* pane = new ShortcutsPane(ShortcutsServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        ShortcutRecorder* fix = recorder(*pane, QStringLiteral("Fix spelling & grammar"));
        fix->startRecording();
        QTest::keyClick(fix, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // 40 is the stored key code for K, not Qt's value for it, so this also checks the
        // recorder's translation of the key event.
        const KeyCombo ctrlAltK {40, StoredKeyCodes::controlMask | StoredKeyCodes::altMask, QStringLiteral("K")};
        QCOMPARE(scene.state.actions().action(QStringLiteral("fix"))->shortcut, ctrlAltK);
        // An accepted combination ends the recording by itself, with no call to stopRecording().
        QCOMPARE(scene.recording.activeCount(), 0);

        // The palette's keys are refused for an action, with a beep.
        // The rows are made anew on the store's change; the new recorder may take the old one's
        // address, so the old one's end is what tells.
        const QPointer<ShortcutRecorder> before = fix;
        // The rows are deleted only once the event loop runs. The QPointer above relies on that,
        // as it is made from a recorder that must still be alive after the edit. From here on
        // `fix` dangles until it is looked up again.
        QTRY_VERIFY(!before);
        fix = recorder(*pane, QStringLiteral("Fix spelling & grammar"));
        fix->startRecording();
        QTest::keyClick(fix, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(fix->message(), QStringLiteral("Ctrl+Alt+Space opens quick actions."));
        QCOMPARE(scene.beeps, 1);
        // A refused combination leaves the recorder recording, so it has to be stopped by hand
        // before the test goes on.
        fix->stopRecording();

        // Removing the palette's keys, then "Reset to Defaults".
        QTest::mouseClick(recorder(*pane, QStringLiteral("Quick actions palette"))->removeButton(), Qt::LeftButton);
        QCOMPARE(scene.state.prefs().paletteShortcut(), std::nullopt);
        // The list is taken before the click and its remaining buttons are still read afterwards,
        // which relies on a reset not deleting them inside the click.
        for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == QStringLiteral("Reset to Defaults"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(scene.state.prefs().paletteShortcut(), Preferences::defaultPaletteShortcut());
        // The reset covers both stores: the palette's keys return to the preferences, and the fix
        // action goes from K back to its default G.
        QCOMPARE(scene.state.actions().action(QStringLiteral("fix"))->shortcut->keyLabel, QStringLiteral("G"));
    }

    // Screen readers tell the remove buttons apart by the action (or the palette) they belong to.
    void eachRemoveButtonNamesItsOwner()
    {
        SettingsScene scene;
        auto* pane = new ShortcutsPane(ShortcutsServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        QStringList names;
        for (ShortcutRecorder* found : pane->findChildren<ShortcutRecorder*>()) {
            // Without a combination there is nothing to remove, so the button's name isn't
            // checked.
            if (!found->combo())
                continue;
            QCOMPARE(found->removeButton()->accessibleName(),
                QStringLiteral("Remove shortcut for ") + found->accessibleName());
            names.append(found->removeButton()->accessibleName());
        }
        // These two names make sure that the loop really checked something; it would also pass if
        // every recorder were empty.
        QVERIFY(names.contains(QStringLiteral("Remove shortcut for Fix spelling & grammar")));
        QVERIFY(names.contains(QStringLiteral("Remove shortcut for Quick actions palette")));
        // A set drops duplicates, so equal sizes mean that no two buttons share a name.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    }

    void newActionOpensItInTheActionsPane()
    {
        SettingsScene scene;
        auto* pane = new ShortcutsPane(ShortcutsServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        const qsizetype before = scene.state.actions().actions().size();
        for (QAbstractButton* button : pane->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == QStringLiteral("New action"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // A rise of exactly one also proves that just one button answered to the name, since the
        // loop clicks every match.
        QCOMPARE(scene.state.actions().actions().size(), before + 1);
        // The new action is appended, so the last one in the store must be the one that navigation
        // points to.
        QCOMPARE(scene.navigation.actionID(), scene.state.actions().actions().last().id);
        QCOMPARE(scene.navigation.pane(), SettingsPane::Actions);
    }

    void theChoicesWriteTheirSettings()
    {
        SettingsScene scene;
        auto* pane = new ShortcutsPane(ShortcutsServices::of(scene.context));
        const auto window = SettingsScene::window(pane);
        for (RadioMark* mark : pane->findChildren<RadioMark*>()) {
            if (mark->accessibleName() == QStringLiteral("Replace right away"))
                QTest::mouseClick(mark, Qt::LeftButton);
        }
        QCOMPARE(scene.state.prefs().replaceMode(), ReplaceMode::Instant);
        // Takes the first Switch in the pane without asking for its name, so a switch added ahead
        // of the language one would be clicked instead.
        auto* language = pane->findChild<Switch*>();
        QVERIFY(language->isChecked());
        QTest::mouseClick(language, Qt::LeftButton);
        QVERIFY(!scene.state.prefs().keepLanguage());
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        SettingsScene scene;
        // Puts the "already using" message into the palette's row, so that the pictures include a
        // refused shortcut.
        setFailures(scene, *scene.state.prefs().paletteShortcut());
        auto* pane = new ShortcutsPane(ShortcutsServices::of(scene.context));
        const auto window = SettingsScene::window(pane, QSize(760, 900));
        writeLightAndDarkScreenshots(*window, QStringLiteral("shortcuts-pane"));
    }
};

QTEST_MAIN(ShortcutsPaneTest)
#include "test_shortcuts_pane.moc"
