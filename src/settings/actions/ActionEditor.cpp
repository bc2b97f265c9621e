/*
 * Builds the form for one writing action and writes each change straight to the action store, with
 * no save step. The constructor makes the cards once and refresh fills them, then again whenever
 * the store, the preferences or the engines announce a change. Edits flow the other way through
 * edit, which takes the stored action, changes it and hands it back. The two directions must not
 * feed each other, so the handlers of Qt's own controls use signals that refresh does not raise,
 * or compare with the stored value first.
 */
#include "settings/actions/ActionEditor.h"

#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/actions/ActionEditorChoices.h"
#include "settings/actions/ActionTester.h"
#include "settings/actions/ColorSwatches.h"
#include "settings/actions/SymbolGrid.h"
#include "settings/actions/TryItPanel.h"
#include "settings/common/EnginePicker.h"
#include "settings/common/SettingsContext.h"
#include "settings/common/ShortcutRecorder.h"
#include "settings/common/ShortcutValidation.h"
#include "shell/AppState.h"
#include "shell/SettingsNavigation.h"
#include "shell/WindowOpener.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/CardTextEdit.h"
#include "ui/ElidingLineEdit.h"
#include "ui/FocusRing.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/RowText.h"
#include "ui/SectionLabel.h"
#include "ui/SemanticColors.h"
#include "ui/Switch.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace scrivlet {

using PaletteColors::muted;

namespace {

using namespace ActionEditorChoices;

// "Icon" and "Color" before their choices: small, muted, one width for both.
QLabel* choiceLabel(const QString& text)
{
    auto* label = new ThemedLabel(text, systemFont(12, QFont::Medium), muted);
    label->setFixedWidth(64);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A row of a title, a spacer and its control.
CardRow* controlRow(const QString& title, QWidget* control)
{
    auto* row = new CardRow(true);
    row->add(new RowText(title), 1)->add(control);
    return row;
}

AccentButton* footerButton(const QString& text)
{
    auto* button = new AccentButton(text, false);
    button->setAccessibleName(text);
    return button;
}

// Turns a creativity from 0 to 1 into a slider step; values outside are clamped, so 1.4 lands on
// the last step. It rounds because a stored step divided by sliderSteps may come back a hair low:
// with 100 steps, 0.29 * 100 is 28.999… and would truncate to 28, moving the handle by itself.
int sliderPosition(double creativity)
{
    return int(std::lround(std::clamp(creativity, 0.0, 1.0) * sliderSteps));
}

// The field's text in ink straight on the card, without a background of its own.
void showOnCard(QLineEdit* field)
{
    QPalette colors = field->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, PaletteColors::ink());
    field->setPalette(colors);
}

// Sets the text only when it differs, because setText moves the cursor to the end and clears the
// undo history, which would disturb a user typing in the middle of the field.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

ActionEditorServices ActionEditorServices::of(SettingsContext& context)
{
    AppState& state = context.state;
    // Aggregate initialization goes by position, so this order must match the order of the
    // struct's members; the third value, the application state itself, serves as the engines.
    return ActionEditorServices {state.actions(), state.prefs(), state, state.shortcutRecording(), context.shortcuts,
        context.beep, context.navigation, context.windows};
}

// Reads the services through m_services from here on, as the parameter has been moved from. The
// tester must exist before the try-it panel that takes it, and all the cards and the footer before
// the first refresh, which touches their widgets without null checks.
ActionEditor::ActionEditor(
    ActionEditorServices services, const WritingAction& action, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_action(action)
    , m_onDelete(std::move(onDelete))
    , m_tester(new ActionTester(m_services.engines, this))
{
    setAccessibleName(QStringLiteral("Action editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(identityCard());
    layout->addWidget(new SectionLabel(QStringLiteral("Instructions")));
    layout->addWidget(instructionsCard());
    layout->addWidget(settingsCard());
    layout->addWidget(new SectionLabel(QStringLiteral("Try it")));
    auto* tryItCard = new Card(10);
    // The panel gets a function instead of a copy of the action, so each call returns the action
    // as it is stored at that moment.
    m_tryIt = new TryItPanel(m_services.engines, *m_tester, [this] { return liveAction(); });
    tryItCard->addRow(m_tryIt);
    layout->addWidget(tryItCard);
    layout->addWidget(footer());

    // The same refresh serves all three sources, since it reads everything anew and does not need
    // to know what changed.
    connect(&m_services.actions, &ActionStore::actionsChanged, this, &ActionEditor::refresh);
    connect(&m_services.prefs, &Preferences::changed, this, &ActionEditor::refresh);
    connect(&m_services.engines, &AppState::enginesChanged, this, &ActionEditor::refresh);
    refresh();
}

ActionEditor::~ActionEditor()
{
    // A test must not go on unseen: it would keep the local runtime or a server busy.
    m_tester->stop();
}

// The stored action under this editor's id. When the store no longer has it, for example after a
// deletion while the editor still stands, the copy taken at construction is returned, so callers
// need no empty case.
WritingAction ActionEditor::liveAction() const
{
    return m_services.actions.action(m_action.id).value_or(m_action);
}

QWidget* ActionEditor::identityCard()
{
    auto* card = new Card();
    m_identity = card;

    auto* nameRow = new CardRow(true);
    m_tile = new IconTile(m_action.symbol, m_action.colorHex, 34);
    nameRow->add(m_tile);
    m_name = new ElidingLineEdit();
    m_name->setFrame(false);
    m_name->setFont(systemFont(16, QFont::DemiBold));
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(QStringLiteral("Action name"));
    FocusRing::ringWhileFocused(m_name);
    showOnCard(m_name);
    // The palette holds fixed colors, so the ink must be set again when the theme changes. With
    // the field as the context object, the connection ends when the field is destroyed.
    connect(&Theme::shared(), &Theme::changed, m_name, [this] { showOnCard(m_name); });
    // Unlike textChanged, textEdited is not raised by setText, so a refresh does not write the
    // name back.
    connect(m_name, &QLineEdit::textEdited, this,
        [this](const QString& name) { edit([&](WritingAction& action) { action.name = name; }); });
    nameRow->add(m_name, 1);
    m_enabled = new Switch(QStringLiteral("On"));
    m_enabled->setToolTip(QStringLiteral("Switch this action off to hide it everywhere"));
    // Listens to clicked, not toggled, because the setChecked in refresh raises toggled as well.
    connect(m_enabled, &QAbstractButton::clicked, this,
        [this](bool on) { edit([&](WritingAction& action) { action.isEnabled = on; }); });
    nameRow->add(m_enabled);
    card->addRow(nameRow);

    auto* iconRow = new CardRow(true);
    iconRow->add(choiceLabel(QStringLiteral("Icon")));
    m_symbols = new SymbolGrid(symbols(), symbolName);
    m_symbols->setAccessibleName(QStringLiteral("Icon"));
    connect(m_symbols, &SymbolGrid::picked, this,
        [this](const QString& symbol) { edit([&](WritingAction& action) { action.symbol = symbol; }); });
    iconRow->add(m_symbols, 1);
    card->addRow(iconRow);

    auto* colorRow = new CardRow(false);
    colorRow->add(choiceLabel(QStringLiteral("Color")));
    m_colors = new ColorSwatches(colors());
    m_colors->setAccessibleName(QStringLiteral("Color"));
    connect(m_colors, &ColorSwatches::picked, this,
        [this](const QString& color) { edit([&](WritingAction& action) { action.colorHex = color; }); });
    colorRow->add(m_colors, 1);
    card->addRow(colorRow);
    return card;
}

QWidget* ActionEditor::instructionsCard()
{
    auto* card = new Card(10);
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_instructions = new CardTextEdit(QStringLiteral("Instructions"), 13, 96);
    // Showing the stored text changes nothing, so only typing writes.
    connect(m_instructions, &QPlainTextEdit::textChanged, this, [this] {
        // Unlike QLineEdit, this editor has no signal for typing alone, and setPlainText in
        // refresh raises textChanged too; the comparison stops that echo.
        const QString text = m_instructions->toPlainText();
        if (text != liveAction().instructions)
            edit([&](WritingAction& action) { action.instructions = text; });
    });
    layout->addWidget(m_instructions);
    m_instructionsCaption = new ThemedLabel(QString(), systemFont(11), muted);
    m_instructionsCaption->setWordWrap(true);
    layout->addWidget(m_instructionsCaption);
    card->addRow(column);
    return card;
}

QWidget* ActionEditor::settingsCard()
{
    auto* card = new Card();

    auto* language = new QWidget();
    auto* languageLayout = new QHBoxLayout(language);
    languageLayout->setContentsMargins(0, 0, 0, 0);
    languageLayout->setSpacing(8);
    m_languagePicker = new QComboBox();
    m_languagePicker->setAccessibleName(QStringLiteral("Language"));
    m_languagePicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The name is stored as item data as well as label, so pickLanguage and refresh work on the
    // data and can tell a language from the "Other…" entry.
    for (const QString& name : languages())
        m_languagePicker->addItem(name, name);
    m_languagePicker->insertSeparator(m_languagePicker->count());
    m_languagePicker->addItem(QStringLiteral("Other…"), QString::fromLatin1(otherLanguage));
    // The activated signal comes only from the user's choice, not from the setCurrentIndex in
    // refresh, and also comes when the current entry is chosen again.
    connect(m_languagePicker, &QComboBox::activated, this, &ActionEditor::pickLanguage);
    languageLayout->addWidget(m_languagePicker);
    m_languageField = new QLineEdit();
    m_languageField->setPlaceholderText(QStringLiteral("Language"));
    m_languageField->setAccessibleName(QStringLiteral("Language name"));
    m_languageField->setFixedWidth(120);
    connect(m_languageField, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // Remembered apart from the action, so that a switch to a listed language and back to
        // "Other…" can still draw on what was typed.
        m_customLanguage = typed;
        edit([&](WritingAction& action) { action.targetLanguage = typed; });
    });
    languageLayout->addWidget(m_languageField);
    m_languageRow = controlRow(QStringLiteral("Language"), language);
    card->addRow(m_languageRow);

    m_model = new EnginePicker(m_services.engines, QStringLiteral("Model"), defaultModelLabel(m_services.engines));
    m_model->setMaximumWidth(230);
    connect(m_model, &EnginePicker::chosen, this, [this](const std::optional<EngineChoice>& choice) {
        // An empty choice is stored as it is: the action then names no engine of its own.
        edit([&](WritingAction& action) { action.engine = choice; });
    });
    card->addRow(controlRow(QStringLiteral("Model"), m_model));

    // Copied for the two lambdas below: the validator passes it along with the candidate
    // combination, and the edit handler uses it to name the action to change.
    const QString id = m_action.id;
    m_shortcut = new ShortcutRecorder(
        m_services.recording, QStringLiteral("Record shortcut"), [this, id](const KeyCombo& combo) {
            return validateShortcut(combo, id, m_services.actions, m_services.prefs, m_services.shortcuts);
        });
    m_shortcut->setBeep(m_services.beep);
    m_shortcut->setAccessibleName(QStringLiteral("Shortcut"));
    // Goes through the store's own setShortcut instead of edit; an empty combination is passed on
    // too.
    connect(m_shortcut, &ShortcutRecorder::comboEdited, this,
        [this, id](const std::optional<KeyCombo>& combo) { m_services.actions.setShortcut(combo, id); });
    card->addRow(controlRow(QStringLiteral("Shortcut"), m_shortcut));

    auto* creativityRow = new CardRow(false);
    auto* column = new QWidget();
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(6);
    m_creativityText = new RowText(QStringLiteral("Creativity"), QString(), muted);
    columnLayout->addWidget(m_creativityText);
    auto* sliderRow = new QHBoxLayout();
    sliderRow->setSpacing(8);
    sliderRow->addWidget(new ThemedLabel(QStringLiteral("Precise"), systemFont(11), muted));
    m_creativity = new QSlider(Qt::Horizontal);
    m_creativity->setRange(0, sliderSteps);
    m_creativity->setSingleStep(sliderSteps / 100);
    m_creativity->setPageStep(sliderSteps / 10);
    m_creativity->setAccessibleName(QStringLiteral("Creativity"));
    // Only the user's moves write: a drag, a click on the groove, the keys or the wheel.
    connect(m_creativity, &QAbstractSlider::actionTriggered, this, [this] {
        // Qt raises actionTriggered after the slider position has moved but before value()
        // follows, so value() would give the previous step here.
        const double creativity = double(m_creativity->sliderPosition()) / sliderSteps;
        edit([&](WritingAction& action) { action.creativity = creativity; });
    });
    sliderRow->addWidget(m_creativity, 1);
    sliderRow->addWidget(new ThemedLabel(QStringLiteral("Creative"), systemFont(11), muted));
    columnLayout->addLayout(sliderRow);
    creativityRow->add(column, 1);
    card->addRow(creativityRow);
    return card;
}

// Makes both the reset and the delete button; refresh shows one or the other, depending on whether
// the action is built in.
QWidget* ActionEditor::footer()
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_reset = footerButton(QStringLiteral("Reset to Default"));
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_services.actions.resetToDefault(m_action.id); });
    layout->addWidget(m_reset);
    m_duplicate = footerButton(QStringLiteral("Duplicate"));
    connect(m_duplicate, &QAbstractButton::clicked, this, &ActionEditor::duplicate);
    layout->addWidget(m_duplicate);
    layout->addStretch(1);
    auto* remove = footerButton(QStringLiteral("Delete Action…"));
    remove->setLabelColor(SemanticColors::danger);
    connect(remove, &QAbstractButton::clicked, this, [this] {
        // The editor does not delete the action itself; the owner's callback decides what happens,
        // and without one the button does nothing.
        if (m_onDelete)
            m_onDelete();
    });
    m_delete = remove;
    layout->addWidget(m_delete);
    return row;
}

// Loads the action's sample text into the try-it panel each time the program shows the editor. A
// spontaneous show comes from the window system, and resetting the sample then would discard what
// the user had typed there.
void ActionEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window brought back from the taskbar is no new visit.
    if (!event->spontaneous())
        m_tryIt->setSample(liveAction().sampleText());
}

// Applies one change to the action as it is stored now. Starting from m_action instead would bring
// back the old values of the other fields, undoing edits made since the editor was built.
void ActionEditor::edit(const std::function<void(WritingAction&)>& change)
{
    WritingAction action = liveAction();
    change(action);
    m_services.actions.update(action);
}

// A listed language is stored directly. For "Other…" there are two cases: an action that already
// has an unlisted, non-empty language keeps it, and any other gets the language
// otherLanguageChoice derives from the last typed one.
void ActionEditor::pickLanguage(int index)
{
    const QString picked = m_languagePicker->itemData(index).toString();
    const std::optional<QString> current = liveAction().targetLanguage;
    if (picked != QLatin1String(otherLanguage)) {
        edit([&](WritingAction& action) { action.targetLanguage = picked; });
        return;
    }
    // "Other…" picked again keeps the language it already shows.
    if (pickedLanguage(current) == QLatin1String(otherLanguage) && current && !current->isEmpty())
        return;
    const QString language = otherLanguageChoice(m_customLanguage);
    edit([&](WritingAction& action) { action.targetLanguage = language; });
}

// Copies the live action, so edits made in this form are included. The store comes first because
// it supplies the copy's id, and the navigation is pointed at that id before the Actions pane is
// shown.
void ActionEditor::duplicate()
{
    const WritingAction copy = m_services.actions.duplicate(liveAction());
    m_services.navigation.setActionID(copy.id);
    m_services.windows.showSettings(SettingsPane::Actions);
}

// Fills every control from the stored action. It may run in the middle of the user's typing or
// dragging, as their own edits can lead back here, so text and slider are left alone where a write
// would get in the way.
void ActionEditor::refresh()
{
    const WritingAction action = liveAction();
    m_tile->setIcon(action.symbol, action.colorHex);
    showText(m_name, action.name);
    m_enabled->setChecked(action.isEnabled);
    m_symbols->setSelection(action.symbol, action.colorHex);
    m_colors->setSelection(action.colorHex);

    // setPlainText would reset the cursor and the undo history, so unchanged text is not set
    // again.
    if (m_instructions->toPlainText() != action.instructions)
        m_instructions->setPlainText(action.instructions);
    m_instructionsCaption->setText(ActionEditorChoices::instructionsCaption(action.instructions));

    // Depends on the instructions' text, so typing there can make the language row appear or
    // disappear.
    m_languageRow->setVisible(namesLanguage(action.instructions));
    const QString picked = pickedLanguage(action.targetLanguage);
    // findData gives -1 for a value not in the list, which leaves the picker without a selection.
    m_languagePicker->setCurrentIndex(m_languagePicker->findData(picked));
    const bool unlisted = picked == QLatin1String(otherLanguage);
    m_languageField->setVisible(unlisted);
    // The field is filled only while it is shown, and a missing language shows as empty text.
    if (unlisted)
        showText(m_languageField, action.targetLanguage.value_or(QString()));

    m_model->setDefaultLabel(defaultModelLabel(m_services.engines));
    if (m_model->selection() != action.engine)
        m_model->setSelection(action.engine);

    if (m_shortcut->combo() != action.shortcut)
        m_shortcut->setCombo(action.shortcut);
    m_shortcut->setOwnerName(action.displayName());

    m_creativityText->setDetail(creativityCaption(action.creativity));
    // While the user holds the handle it leads and the store follows; setting the value then could
    // pull it away from the pointer.
    if (!m_creativity->isSliderDown())
        m_creativity->setValue(sliderPosition(action.creativity));

    m_reset->setVisible(action.isBuiltIn);
    m_delete->setVisible(!action.isBuiltIn);
}

} // namespace scrivlet
