// The Actions pane and its editor: what is selected when, the row menu, the delete question, and
// the editor's controls writing the whole action back to the store.

#include "TesterScene.h"
#include "settings/SettingsScene.h"

#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "model/PromptAssembly.h"
#include "platform/fake/FakeLanguageDetector.h"
#include "settings/actions/ActionEditor.h"
#include "settings/actions/ActionListRow.h"
#include "settings/actions/ActionTester.h"
#include "settings/actions/ActionsPane.h"
#include "settings/actions/ColorSwatches.h"
#include "settings/actions/SymbolGrid.h"
#include "settings/actions/TryItPanel.h"
#include "settings/common/EnginePicker.h"
#include "settings/common/ShortcutRecorder.h"
#include "shell/SettingsNavigation.h"
#include "support/LoopbackHttpServer.h"
#include "support/Screenshots.h"
#include "support/TestModels.h"
#include "ui/RowText.h"
#include "ui/Switch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include <memory>

using namespace scrivlet;
using namespace scrivlet::testing;
using scrivlet::test::LoopbackHttpServer;
using scrivlet::test::LoopbackResponse;

namespace {

// The texts of a menu's items in order, "" for a divider, "(off)" after a disabled one.
QStringList menuItems(QMenu& menu)
{
    QStringList items;
    for (QAction* action : menu.actions()) {
        // A divider has no text of its own, so it is told apart first and becomes an empty entry.
        if (action->isSeparator())
            items.append(QString());
        else
            items.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return items;
}

// Compares the whole text, so an ellipsis must be part of the name. The result is null when there
// is no such item, which is how a test checks for a missing Delete; the action belongs to the menu
// and goes with it.
QAction* menuItem(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Picks an entry of a pop-up menu as the user would.
void choose(QComboBox* picker, const QString& text)
{
    const int index = picker->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    picker->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so it
    // is sent by hand. It also goes out when the index stays the same, which the test that picks
    // "Other…" twice needs.
    emit picker->activated(index);
}

} // namespace

// Before each test, init() builds a new scene and a pane in a window. The tests act through the
// pane's widgets or the store and then compare the two. A row shows its selection at once, but the
// editor for another action may come only with a later turn of the event loop, so tests wait for
// its actionID() before using it.
class TestActionsPane : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsScene> m_scene;
    // Declared after the scene, so it is destroyed before it: the pane inside works on the scene's
    // state.
    std::unique_ptr<Themed> m_window;
    // Not owned here. The pane goes when m_window is reset, so the pointer is valid only until
    // then and openPane() sets it anew.
    ActionsPane* m_pane = nullptr;

    ActionStore& actions() { return m_scene->state.actions(); }
    // Returns a copy as the store has it now, so call it again after each change. The id must
    // exist, because the result is taken without a check.
    WritingAction stored(const QString& id) { return *actions().action(id); }
    // Ask for it each time: selecting another action replaces the editor, and a kept plain pointer
    // could outlive it. Tests that need to follow one editor use QPointer.
    ActionEditor* editor() { return m_pane->editor(); }

    void openPane()
    {
        // The old pane has to go first, so that two panes do not watch the same store and
        // navigation at once.
        m_window.reset();
        m_pane = new ActionsPane(ActionsServices::of(m_scene->context));
        m_window = SettingsScene::window(m_pane, QSize(980, 900));
    }

    // Gives a list and not one id, so a comparison also fails when two rows are selected or none.
    QStringList selectedRows() const
    {
        QStringList ids;
        for (ActionListRow* row : m_pane->rows()) {
            if (row->isSelected())
                ids.append(row->action().id);
        }
        return ids;
    }

    // The index follows the list as shown, so it changes with moving, adding and deleting. It is
    // -1 for an action without a row, which must not be passed on to at().
    int rowIndex(const QString& id) const
    {
        for (int index = 0; index < m_pane->rows().size(); ++index) {
            if (m_pane->rows().at(index)->action().id == id)
                return index;
        }
        return -1;
    }

    // An own action, added to the end of the list with this name.
    WritingAction ownAction(const QString& name)
    {
        // The new action is already in the store, under a default name. The update replaces that
        // name and may set an empty one, as the delete test does.
        WritingAction added = actions().addNew();
        added.name = name;
        actions().update(added);
        return added;
    }

private slots:
    void initTestCase() { runOnProcessors(3); }

    void init()
    {
        m_scene = std::make_unique<SettingsScene>();
        openPane();
    }

    void cleanup()
    {
        // The window goes before the scene, because the pane still uses the scene's stores while
        // it is being destroyed.
        m_window.reset();
        m_scene.reset();
    }

    void theFirstActionIsShownWithoutAClick()
    {
        QCOMPARE(m_pane->rows().size(), actions().actions().size());
        QCOMPARE(selectedRows(), QStringList {"fix"});
        QCOMPARE(editor()->actionID(), "fix");
        QCOMPARE(m_pane->rows().first()->accessibleName(), stored("fix").displayName());
        QCOMPARE(editor()->nameField()->text(), stored("fix").name);

        QTest::mouseClick(m_pane->rows().at(rowIndex("shorter")), Qt::LeftButton);
        QCOMPARE(selectedRows(), QStringList {"shorter"});
        // The click marks the row at once, but the editor is swapped later, hence the waiting
        // comparison here and the plain one above.
        QTRY_COMPARE(editor()->actionID(), "shorter");

        // Leaving the pane forgets the choice.
        openPane();
        QCOMPARE(editor()->actionID(), "fix");
    }

    void aRequestedActionIsShownOnceAndCleared()
    {
        // With the pane closed, the request is set while nobody listens, so the new pane has to
        // pick it up while it is being built.
        m_window.reset();
        m_scene->navigation.setActionID(QStringLiteral("formal"));
        openPane();
        QCOMPARE(editor()->actionID(), "formal");
        QCOMPARE(selectedRows(), QStringList {"formal"});
        // The request is cleared once taken, so the next pane that opens starts with the first
        // action again.
        QCOMPARE(m_scene->navigation.actionID(), std::nullopt);

        // This time the pane is already open and has to react to the change itself.
        m_scene->navigation.setActionID(QStringLiteral("bullets"));
        QCOMPARE(selectedRows(), QStringList {"bullets"});
        QTRY_COMPARE(editor()->actionID(), "bullets");
        QCOMPARE(m_scene->navigation.actionID(), std::nullopt);
    }

    void movingKeepsTheSelection()
    {
        const int last = int(m_pane->rows().size()) - 1;
        // The caller owns the menu that rowMenu() returns. The ends of the list are where one of
        // the two moves has nowhere to go, so that item is disabled but still there.
        std::unique_ptr<QMenu> first(m_pane->rowMenu(0));
        QCOMPARE(menuItems(*first), (QStringList {"Move Up (off)", "Move Down", "", "Duplicate"}));
        std::unique_ptr<QMenu> end(m_pane->rowMenu(last));
        QCOMPARE(menuItems(*end), (QStringList {"Move Up", "Move Down (off)", "", "Duplicate"}));

        m_pane->select(QStringLiteral("clearer"));
        QTRY_COMPARE(editor()->actionID(), "clearer");
        // Becomes null if the editor is deleted. The comparisons below therefore show that moving
        // a row keeps the very same editor, and with it whatever is being typed or tested there.
        const QPointer<ActionEditor> shown = editor();
        std::unique_ptr<QMenu> menu(m_pane->rowMenu(1));
        menuItem(*menu, "Move Down")->trigger();
        QCOMPARE(actions().actions().at(2).id, "clearer");
        QCOMPARE(rowIndex("clearer"), 2);
        QCOMPARE(selectedRows(), QStringList {"clearer"});
        QCOMPARE(editor(), shown.data());

        // A menu belongs to a position, so each step needs a new one. The action went from 1 to 2
        // and now climbs to 1 and then to 0.
        menu.reset(m_pane->rowMenu(2));
        menuItem(*menu, "Move Up")->trigger();
        menu.reset(m_pane->rowMenu(1));
        menuItem(*menu, "Move Up")->trigger();
        QCOMPARE(actions().actions().first().id, "clearer");
        QCOMPARE(selectedRows(), QStringList {"clearer"});
        QCOMPARE(editor(), shown.data());
    }

    void onlyOwnActionsOfferDelete()
    {
        ownAction(QStringLiteral("Mine"));
        std::unique_ptr<QMenu> builtIn(m_pane->rowMenu(0));
        QVERIFY(!menuItem(*builtIn, "Delete…"));
        std::unique_ptr<QMenu> own(m_pane->rowMenu(int(m_pane->rows().size()) - 1));
        QCOMPARE(menuItems(*own), (QStringList {"Move Up", "Move Down (off)", "", "Duplicate", "Delete…"}));

        m_pane->select(QStringLiteral("fix"));
        // isVisibleTo() asks whether the button would show if the editor did, so the answer does
        // not depend on the window being on screen. Reset and Delete exclude each other: built-in
        // actions have the first, own actions the second.
        QVERIFY(editor()->resetButton()->isVisibleTo(editor()));
        QVERIFY(!editor()->deleteButton()->isVisibleTo(editor()));
        m_pane->select(actions().actions().last().id);
        QTRY_VERIFY(editor()->deleteButton()->isVisibleTo(editor()));
        QVERIFY(!editor()->resetButton()->isVisibleTo(editor()));
    }

    void subtitles_data()
    {
        // A shortcut wins over everything else. Only without one does the kind of action matter:
        // "No shortcut" for a built-in one, "Your action" for an own one.
        QTest::addColumn<bool>("builtIn");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("built-in with a shortcut") << true << true << "Ctrl+Alt+G";
        QTest::newRow("built-in without") << true << false << "No shortcut";
        QTest::newRow("own with a shortcut") << false << true << "Ctrl+Alt+G";
        QTest::newRow("own without") << false << false << "Your action";
    }

    void subtitles()
    {
        QFETCH(bool, builtIn);
        QFETCH(bool, shortcut);
        QFETCH(QString, subtitle);
        const QString id = builtIn ? QStringLiteral("fix") : ownAction(QStringLiteral("Mine")).id;
        // Read before the next line, which may remove this very shortcut from "fix" or hand it to
        // the own action.
        const KeyCombo combo = *stored("fix").shortcut;
        actions().setShortcut(shortcut ? std::optional(combo) : std::nullopt, id);
        ActionListRow* row = m_pane->rows().at(rowIndex(id));
        QCOMPARE(ActionListRow::subtitle(row->action()), subtitle);
        QCOMPARE(row->accessibleDescription(), subtitle);
    }

    void deletingAsksAndSelectsTheFirst()
    {
        const WritingAction unnamed = ownAction(QString());
        m_pane->select(unnamed.id);
        QTRY_COMPARE(editor()->actionID(), unnamed.id);
        QCOMPARE(m_pane->rows().at(rowIndex(unnamed.id))->accessibleName(), QString());

        // The scene answers the question with no, so the action must survive, still open in the
        // editor.
        m_scene->confirmations.confirms = false;
        editor()->deleteButton()->click();
        // Compares the whole request. An action without a name is asked about with empty quotes
        // and not with some substitute name.
        QCOMPARE(m_scene->confirmations.asked.last(),
            (ConfirmationRequest {"Delete “”?", "Its shortcut and instructions will be removed.", "Delete Action"}));
        QVERIFY(actions().action(unnamed.id));
        QCOMPARE(editor()->actionID(), unnamed.id);

        // This action is deleted from its row menu without having been selected by the test. The
        // selection still ends at the first action.
        const WritingAction named = ownAction(QStringLiteral("Reply politely"));
        m_scene->confirmations.confirms = true;
        std::unique_ptr<QMenu> menu(m_pane->rowMenu(rowIndex(named.id)));
        menuItem(*menu, "Delete…")->trigger();
        QCOMPARE(m_scene->confirmations.asked.last().title, "Delete “Reply politely”?");
        QVERIFY(!actions().action(named.id));
        QCOMPARE(selectedRows(), QStringList {"fix"});
        QTRY_COMPARE(editor()->actionID(), "fix");
        QCOMPARE(rowIndex(named.id), -1);
    }

    void newAndDuplicatedActionsAreSelected()
    {
        m_pane->newActionButton()->click();
        const WritingAction added = actions().actions().last();
        QCOMPARE(added.name, "Reply politely");
        QCOMPARE(selectedRows(), QStringList {added.id});
        QTRY_COMPARE(editor()->actionID(), added.id);

        // The editor's Duplicate goes through the navigation, as it would from anywhere.
        m_pane->select(QStringLiteral("shorter"));
        // Until the editor has changed, editor() is still that of the previous action, and its
        // Duplicate button would copy the wrong one.
        QTRY_COMPARE(editor()->actionID(), "shorter");
        editor()->duplicateButton()->click();
        // A copy goes right below its original, unlike a new action, which goes to the end.
        const WritingAction copy = actions().actions().at(rowIndex("shorter") + 1);
        QCOMPARE(copy.name, "Make it shorter copy");
        QCOMPARE(selectedRows(), QStringList {copy.id});
        QTRY_COMPARE(editor()->actionID(), copy.id);
        QCOMPARE(m_scene->navigation.actionID(), std::nullopt);
        // Shows that the request went by way of the navigation, which also brings up the settings
        // at the Actions pane.
        QCOMPARE(m_scene->windows.settingsShown.last(), std::optional(SettingsPane::Actions));

        std::unique_ptr<QMenu> menu(m_pane->rowMenu(0));
        menuItem(*menu, "Duplicate")->trigger();
        QCOMPARE(actions().actions().at(1).name, stored("fix").name + " copy");
        QCOMPARE(selectedRows(), QStringList {actions().actions().at(1).id});
    }

    void editsWriteTheWholeAction()
    {
        m_pane->select(QStringLiteral("clearer"));
        QTRY_COMPARE(editor()->actionID(), "clearer");
        // Collects every edit made below and is compared with the whole stored action each time.
        // An edit that dropped an earlier one or touched another field would fail at once.
        WritingAction expected = stored("clearer");
        editor()->nameField()->selectAll();
        // Types key by key. Each key writes to the store, whose change comes back to the editor,
        // so the field must keep its text and cursor through this.
        QTest::keyClicks(editor()->nameField(), "Clearer");
        expected.name = "Clearer";
        QCOMPARE(stored("clearer"), expected);
        QCOMPARE(m_pane->rows().at(rowIndex("clearer"))->accessibleName(), "Clearer");

        QTest::mouseClick(editor()->enabledSwitch(), Qt::LeftButton);
        expected.isEnabled = false;
        QCOMPARE(stored("clearer"), expected);
        QCOMPARE(editor()->enabledSwitch()->toolTip(), "Switch this action off to hide it everywhere");

        QCOMPARE(editor()->symbolGrid()->buttons().at(3)->accessibleName(), "Scissors");
        editor()->symbolGrid()->buttons().at(3)->click();
        expected.symbol = "scissors";
        editor()->colorSwatches()->buttons().at(0)->click();
        expected.colorHex = "4F8FF0";
        QCOMPARE(stored("clearer"), expected);
        QVERIFY(editor()->symbolGrid()->buttons().at(3)->isChecked());
        QVERIFY(editor()->colorSwatches()->buttons().at(0)->isChecked());

        // Values outside the tables highlight nothing.
        expected.colorHex = "123456";
        // Goes through the store and not through a swatch. The unusual color stays in the expected
        // action, so the later comparisons also show that other edits do not replace it.
        actions().update(expected);
        for (QAbstractButton* swatch : editor()->colorSwatches()->buttons())
            QVERIFY(!swatch->isChecked());

        editor()->instructionsField()->setPlainText("Rewrite it.");
        expected.instructions = "Rewrite it.";
        QCOMPARE(stored("clearer"), expected);

        // The End key moves the slider to its maximum, which is stored as 1.0.
        QTest::keyClick(editor()->creativitySlider(), Qt::Key_End);
        expected.creativity = 1.0;
        QCOMPARE(stored("clearer"), expected);

        // The store's own changes show without writing anything back.
        actions().resetToDefault(QStringLiteral("clearer"));
        QCOMPARE(editor()->nameField()->text(), "Make it clearer");
        // The slider counts in thousandths, so 300 stands for a creativity of 0.3.
        QCOMPARE(editor()->creativitySlider()->value(), 300);
        // If filling the controls were taken for typing, the old values could be written back over
        // the reset; the store must still hold the default name.
        QCOMPARE(stored("clearer").name, "Make it clearer");
    }

    void theLanguageRowFollowsThePlaceholder()
    {
        m_pane->select(QStringLiteral("translate"));
        QTRY_COMPARE(editor()->actionID(), "translate");
        QVERIFY(editor()->languageRow()->isVisibleTo(editor()));
        QCOMPARE(editor()->languagePicker()->currentText(), "Spanish");
        QVERIFY(!editor()->languageField()->isVisibleTo(editor()));
        QCOMPARE(editor()->instructionsCaption()->text(),
            "Tell the model what to do with the selected text. {language} becomes the language below.");

        // The row depends on the instructions alone: without the placeholder it hides, and the
        // title in the list drops the language too. Putting the placeholder back brings the row
        // back.
        editor()->instructionsField()->setPlainText("Translate the text.");
        QVERIFY(!editor()->languageRow()->isVisibleTo(editor()));
        QCOMPARE(editor()->instructionsCaption()->text(),
            "Tell the model what to do with the selected text, like “Rewrite it as a polite reply.”");
        QCOMPARE(m_pane->rows().at(rowIndex("translate"))->accessibleName(), "Translate");
        editor()->instructionsField()->setPlainText("Into {language}.");
        QVERIFY(editor()->languageRow()->isVisibleTo(editor()));

        choose(editor()->languagePicker(), "French");
        QCOMPARE(stored("translate").targetLanguage, std::optional<QString>("French"));
        QCOMPARE(m_pane->rows().at(rowIndex("translate"))->accessibleName(), "Translate to French");
    }

    void otherLanguages()
    {
        m_pane->select(QStringLiteral("translate"));
        QTRY_COMPARE(editor()->actionID(), "translate");
        choose(editor()->languagePicker(), "Other…");
        // "Other…" needs a language that is not in the list, or the picker would jump back to a
        // listed one. Esperanto is the starting value until something else has been typed.
        QCOMPARE(stored("translate").targetLanguage, std::optional<QString>("Esperanto"));
        QVERIFY(editor()->languageField()->isVisibleTo(editor()));
        QCOMPARE(editor()->languageField()->text(), "Esperanto");
        QCOMPARE(editor()->languageField()->width(), 120);

        editor()->languageField()->selectAll();
        QTest::keyClicks(editor()->languageField(), "Klingon");
        QCOMPARE(stored("translate").targetLanguage, std::optional<QString>("Klingon"));
        choose(editor()->languagePicker(), "French");
        QVERIFY(!editor()->languageField()->isVisibleTo(editor()));
        choose(editor()->languagePicker(), "Other…");
        // The editor remembers the typed language while a listed one is chosen, so going back to
        // "Other…" restores Klingon and not the starting value.
        QCOMPARE(stored("translate").targetLanguage, std::optional<QString>("Klingon"));
        // Picking "Other…" again keeps what it shows.
        choose(editor()->languagePicker(), "Other…");
        QCOMPARE(stored("translate").targetLanguage, std::optional<QString>("Klingon"));

        // A new editor has typed nothing yet.
        choose(editor()->languagePicker(), "French");
        m_pane->select(QStringLiteral("fix"));
        m_pane->select(QStringLiteral("translate"));
        QTRY_COMPARE(editor()->languagePicker()->currentText(), "French");
        choose(editor()->languagePicker(), "Other…");
        QCOMPARE(stored("translate").targetLanguage, std::optional<QString>("Esperanto"));
    }

    void anEmptiedLanguageIsNoLanguage()
    {
        m_pane->select(QStringLiteral("translate"));
        QTRY_COMPARE(editor()->actionID(), "translate");
        choose(editor()->languagePicker(), "Other…");
        editor()->languageField()->selectAll();
        QTest::keyClick(editor()->languageField(), Qt::Key_Backspace);
        // An emptied field is stored as an empty string and not as null. The picker stays at
        // "Other…" and the field stays visible, so typing can go on.
        QCOMPARE(stored("translate").targetLanguage, std::optional<QString>(""));
        QCOMPARE(editor()->languagePicker()->currentText(), "Other…");
        QVERIFY(editor()->languageField()->isVisibleTo(editor()));
        QCOMPARE(m_pane->rows().at(rowIndex("translate"))->accessibleName(), "Translate");

        PromptInputs inputs;
        inputs.action = stored("translate");
        inputs.text = "Hola";
        FakeLanguageDetector detector;
        const GenerationRequest request = makeGenerationRequest(inputs, detector);
        // The prompt must not contain a gap where the language belongs, so an empty language falls
        // back to English here.
        QVERIFY2(request.system.contains("Translate the text into English."), qPrintable(request.system));

        // An own action naming a language it has not got shows "Other…" and an empty field.
        WritingAction own = ownAction("Mine");
        own.instructions = "Answer in {language}.";
        actions().update(own);
        m_pane->select(own.id);
        QTRY_COMPARE(editor()->actionID(), own.id);
        QCOMPARE(editor()->languagePicker()->currentText(), "Other…");
        QCOMPARE(editor()->languageField()->text(), QString());
    }

    void creativityCaptions_data()
    {
        QTest::addColumn<double>("creativity");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("position");
        // The rows sit on both sides of the two limits: "Balanced." starts at exactly 0.25 and
        // ends just before 0.6. The position is the creativity times 1000, so 0.249 gives 249.
        QTest::newRow("0.249") << 0.249 << "Precise: sticks closely to your words." << 249;
        QTest::newRow("0.25") << 0.25 << "Balanced." << 250;
        QTest::newRow("0.599") << 0.599 << "Balanced." << 599;
        QTest::newRow("0.6") << 0.6 << "Creative: freer rewrites." << 600;
    }

    void creativityCaptions()
    {
        QFETCH(double, creativity);
        QFETCH(QString, caption);
        QFETCH(int, position);
        WritingAction fix = stored("fix");
        fix.creativity = creativity;
        // "fix" is the action shown when the pane opens, so this change in the store reaches the
        // visible editor without a selection.
        actions().update(fix);
        QCOMPARE(editor()->creativityText()->detail(), std::optional(caption));
        QCOMPARE(editor()->creativitySlider()->value(), position);
        QCOMPARE(editor()->creativitySlider()->accessibleName(), "Creativity");
    }

    void theDefaultModelIsNamedOnlyWhenUsable()
    {
        QCOMPARE(editor()->modelPicker()->itemText(0), "Default model");
        // This id belongs to no model in the store, so there is nothing to name and the entry
        // stays as it was without a default.
        m_scene->state.prefs().setDefaultEngine(EngineChoice::local("not-downloaded"));
        QCOMPARE(editor()->modelPicker()->itemText(0), "Default model");

        ProviderStore& providers = m_scene->state.providers();
        const QString id = providers.addCustomProvider();
        ProviderConfig config = providers.config(id);
        config.baseURL = SettingsScene::unanswered().toString();
        config.model = "tiny";
        // The provider needs its address and model before it becomes the default, since the entry
        // gets the "(tiny)" from that model.
        providers.update(config);
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider(id, QString()));
        QCOMPARE(editor()->modelPicker()->itemText(0), "Default model (tiny)");

        // Choosing the model writes it to the action, and the default row takes it back off.
        const int tiny = editor()->modelPicker()->findText("tiny", Qt::MatchStartsWith);
        QVERIFY(tiny > 0);
        editor()->modelPicker()->setCurrentIndex(tiny);
        emit editor()->modelPicker()->activated(tiny);
        QCOMPARE(stored("fix").engine, std::optional(EngineChoice::provider(id, QString())));
        choose(editor()->modelPicker(), "Default model (tiny)");
        // The default row stores no engine at all, not a copy of the current default, so the
        // action follows later changes of the default.
        QCOMPARE(stored("fix").engine, std::nullopt);
    }

    void aTakenShortcutMovesHere()
    {
        m_pane->select(QStringLiteral("clearer"));
        QTRY_COMPARE(editor()->actionID(), "clearer");
        ShortcutRecorder* recorder = editor()->shortcutRecorder();
        const KeyCombo fixCombo = *stored("fix").shortcut;
        recorder->startRecording();
        // This combination belongs to "fix" until now. Taking it from another action is no
        // refusal: there is no message, and "fix" ends up without a shortcut, so no two actions
        // share one.
        QTest::keyClick(recorder, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(recorder->message(), std::nullopt);
        QCOMPARE(stored("clearer").shortcut, std::optional(fixCombo));
        QCOMPARE(stored("fix").shortcut, std::nullopt);
        QCOMPARE(ActionListRow::subtitle(m_pane->rows().at(rowIndex("fix"))->action()), "No shortcut");
        QCOMPARE(recorder->combo(), std::optional(fixCombo));

        // Refused combinations change nothing.
        recorder->startRecording();
        QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
        // A refused combination leaves a message, and the shortcut recorded before stays in the
        // store.
        QVERIFY(recorder->message());
        QCOMPARE(stored("clearer").shortcut, std::optional(fixCombo));
    }

    void theSampleStartsAsTheActionsOwn()
    {
        QCOMPARE(editor()->tryItPanel()->sample(), stored("fix").sampleText());
        m_pane->select(QStringLiteral("summarize"));
        QTRY_COMPARE(editor()->actionID(), "summarize");
        // The panel is asked for its sample with a wait, as it may be filled a little later than
        // the editor gets its action.
        QTRY_COMPARE(editor()->tryItPanel()->sample(), stored("summarize").sampleText());
    }

    void leavingATestMidRunFreesTheRuntime_data()
    {
        QTest::addColumn<bool>("closePane");
        QTest::newRow("another action") << false;
        QTest::newRow("pane closed") << true;
    }

    void leavingATestMidRunFreesTheRuntime()
    {
        QFETCH(bool, closePane);
        // The model is added to the scene's own store, so the default engine below can name it by
        // the id it got there.
        const std::optional<LocalModelInfo> model
            = m_scene->state.models().addCustomModel(sharedTestModel({.contextLength = 16384}));
        QVERIFY(model);
        m_scene->state.prefs().setDefaultEngine(EngineChoice::local(model->id));
        // A long sample: its budget is thousands of tokens, more than a few seconds of work.
        editor()->tryItPanel()->setSample(QStringLiteral("Please send the report by Friday. ").repeated(300));
        editor()->tryItPanel()->runButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->tester().streamed().isEmpty(), 30000);
        QVERIFY(editor()->tester().isRunning());

        if (closePane) {
            // Destroys the pane and its editor with the test still running. The reset in cleanup()
            // then finds nothing left to do.
            m_window.reset();
        } else {
            const QPointer<ActionEditor> left = editor();
            QTest::mouseClick(m_pane->rows().at(rowIndex("clearer")), Qt::LeftButton);
            // The click may already have deleted the editor, which leaves the pointer null. If it
            // is still there, its test must have stopped by now, without waiting for the deletion
            // that follows.
            QVERIFY(!left || !left->tester().isRunning());
            QTRY_VERIFY(!left);
        }
        // The unload queues behind the generation, so it happens only once the generation stopped.
        LlamaRuntime::shared().unloadNow();
        // A generation left running would hold the unload back for longer than this check waits.
        QTRY_COMPARE(LlamaRuntime::shared().loadedPath(), std::nullopt);
    }

    // The pane with the tester idle, running, done and failed, in both looks.
    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        LoopbackHttpServer server;
        ProviderStore& providers = m_scene->state.providers();
        const QString id = providers.addCustomProvider();
        ProviderConfig config = providers.config(id);
        config.baseURL = server.baseUrl() + "/v1";
        config.model = "tiny";
        providers.update(config);
        m_scene->state.prefs().setDefaultEngine(EngineChoice::provider(id, QString()));
        QTRY_COMPARE(editor()->tryItPanel()->sample(), stored("fix").sampleText());
        // The run button is enabled because a usable default engine is set by now; without one
        // there would be nothing to try.
        QVERIFY(editor()->tryItPanel()->runButton()->isEnabled());
        writeLightAndDarkScreenshots(*m_window, "actions-pane-idle");

        LoopbackResponse running = LoopbackResponse::eventStream({contentChunk("They’re going to the ")});
        // Keeps the run open after its first words, so it cannot finish while both pictures are
        // taken.
        running.ending = LoopbackResponse::Ending::Hang;
        server.respondWith(running);
        editor()->tryItPanel()->runButton()->click();
        QTRY_COMPARE(editor()->tester().streamed(), "They’re going to the ");
        writeLightAndDarkScreenshots(*m_window, "actions-pane-running");
        // Ends the open run, so that the next click on the run button starts a fresh one with the
        // reply set below.
        editor()->tryItPanel()->stopButton()->click();

        server.respondWith(LoopbackResponse::eventStream(
            {contentChunk("They’re going to the meeting tomorrow. I will bring the slides."), "data: [DONE]"}));
        editor()->tryItPanel()->runButton()->click();
        // The diff exists only once a run has finished, so waiting for it is enough to know that
        // the pane shows the final state.
        QTRY_VERIFY(editor()->tester().diff());
        writeLightAndDarkScreenshots(*m_window, "actions-pane-done");

        LoopbackResponse failing = LoopbackResponse::eventStream({contentChunk("They’re going")});
        failing.framing = LoopbackResponse::Framing::UntilClose;
        // More bytes are promised than sent before the drop, so the reply counts as cut off and
        // the pane shows an error next to the partial text.
        failing.headers.append(std::pair<QByteArray, QByteArray>("Content-Length", "100000"));
        failing.ending = LoopbackResponse::Ending::Drop;
        server.respondWith(failing);
        editor()->tryItPanel()->runButton()->click();
        QTRY_VERIFY(editor()->tester().error());
        writeLightAndDarkScreenshots(*m_window, "actions-pane-failed");

        // An own action that names a language it has not got, switched off.
        WritingAction own = ownAction("Reply in kind");
        own.instructions = "Answer politely in {language}.";
        own.isEnabled = false;
        actions().update(own);
        m_pane->select(own.id);
        // The pictures must wait for the new editor, or they would still show the one of the
        // action before.
        QTRY_COMPARE(editor()->actionID(), own.id);
        writeLightAndDarkScreenshots(*m_window, "actions-pane-own-action");
    }
};

QTEST_MAIN(TestActionsPane)
#include "test_actions_pane.moc"
