#pragma once

#include "model/WritingAction.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;

namespace scrivlet {

class ActionStore;
class ActionTester;
class AppState;
class ColorSwatches;
class EnginePicker;
class GlobalShortcuts;
class IconTile;
class Preferences;
class RowText;
class SettingsNavigation;
class ShortcutRecorder;
class ShortcutRecording;
class Switch;
class SymbolGrid;
class TryItPanel;
class WindowOpener;
struct SettingsContext;

// What the action editor reads and changes: the writing actions, the preferences, the engines
// (which can run, what each is, and the test runs of "Try it"), the recorders' count, the desktop's
// global shortcuts (for trial grabs), the beep, and the window's navigation and the program's
// windows (for a duplicate).
struct ActionEditorServices
{
    ActionStore& actions;
    Preferences& prefs;
    AppState& engines;
    ShortcutRecording& recording;
    GlobalShortcuts& shortcuts;
    std::function<void()> beep;
    SettingsNavigation& navigation;
    WindowOpener& windows;

    static ActionEditorServices of(SettingsContext& context);
};

// The form beside the Actions pane's list for one writing action: name and on/off, icon and
// colour, instructions, target language, model, shortcut and creativity, the "Try it" panel, and
// reset, duplicate and delete. It keeps no copy: every control shows the action as the store holds
// it now and every edit writes the whole action back at once; the store's signals redraw it.
//
// One editor belongs to one action id. Its own state (the sample, the language typed last, the
// tester) ends with it, and so does a test still running: the tester stops as the editor goes.
class ActionEditor : public QWidget
{
    Q_OBJECT

public:
    // `onDelete` asks the pane to confirm and delete the action; the editor deletes nothing itself.
    ActionEditor(ActionEditorServices services, const WritingAction& action, std::function<void()> onDelete,
        QWidget* parent = nullptr);
    ~ActionEditor() override;

    const QString& actionID() const { return m_action.id; }
    // The action as the store holds it now; the one handed over when the store no longer has it.
    WritingAction liveAction() const;

    ActionTester& tester() const { return *m_tester; }

    // The card at the top: the tile, the name and the on/off switch.
    QWidget* identity() const { return m_identity; }

    // For tests.
    IconTile* tile() const { return m_tile; }
    QLineEdit* nameField() const { return m_name; }
    Switch* enabledSwitch() const { return m_enabled; }
    SymbolGrid* symbolGrid() const { return m_symbols; }
    ColorSwatches* colorSwatches() const { return m_colors; }
    QPlainTextEdit* instructionsField() const { return m_instructions; }
    QLabel* instructionsCaption() const { return m_instructionsCaption; }
    QWidget* languageRow() const { return m_languageRow; }
    QComboBox* languagePicker() const { return m_languagePicker; }
    QLineEdit* languageField() const { return m_languageField; }
    EnginePicker* modelPicker() const { return m_model; }
    ShortcutRecorder* shortcutRecorder() const { return m_shortcut; }
    RowText* creativityText() const { return m_creativityText; }
    QSlider* creativitySlider() const { return m_creativity; }
    TryItPanel* tryItPanel() const { return m_tryIt; }
    QAbstractButton* resetButton() const { return m_reset; }
    QAbstractButton* duplicateButton() const { return m_duplicate; }
    QAbstractButton* deleteButton() const { return m_delete; }

protected:
    // Each time the editor comes on screen the sample starts again from the action's own.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* identityCard();
    QWidget* instructionsCard();
    QWidget* settingsCard();
    QWidget* footer();

    // Changes the live action and writes the whole of it back.
    void edit(const std::function<void(WritingAction&)>& change);
    void pickLanguage(int index);
    void duplicate();
    void refresh();

    ActionEditorServices m_services;
    WritingAction m_action;
    std::function<void()> m_onDelete;
    // The language typed last into the custom field; what "Other…" brings back.
    QString m_customLanguage;
    ActionTester* m_tester;

    QWidget* m_identity = nullptr;
    IconTile* m_tile = nullptr;
    QLineEdit* m_name = nullptr;
    Switch* m_enabled = nullptr;
    SymbolGrid* m_symbols = nullptr;
    ColorSwatches* m_colors = nullptr;
    QPlainTextEdit* m_instructions = nullptr;
    QLabel* m_instructionsCaption = nullptr;
    QWidget* m_languageRow = nullptr;
    QComboBox* m_languagePicker = nullptr;
    QLineEdit* m_languageField = nullptr;
    EnginePicker* m_model = nullptr;
    ShortcutRecorder* m_shortcut = nullptr;
    RowText* m_creativityText = nullptr;
    QSlider* m_creativity = nullptr;
    TryItPanel* m_tryIt = nullptr;
    QAbstractButton* m_reset = nullptr;
    QAbstractButton* m_duplicate = nullptr;
    QAbstractButton* m_delete = nullptr;
};

} // namespace scrivlet
