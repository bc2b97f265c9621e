/*
 * Lists shortcuts as clickable rows and writes each edit straight to the action store or the
 * preferences, leaving the display to follow. Change signals from the actions, the coordinator and
 * the preferences lead back here: the shortcut rows are thrown away and built again on a later
 * turn of the event loop, while the two choices under them are updated in place. Both kinds of row
 * share the same parts: a tile, a column of texts and a recorder that checks new keys for its
 * owner before they are stored. The services are held by reference, so they have to outlive the
 * pane.
 */
#include "settings/behaviour/ShortcutsPane.h"

#include "fix/FixCoordinator.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/SettingsContext.h"
#include "settings/common/ShortcutRecorder.h"
#include "settings/common/ShortcutValidation.h"
#include "shell/AppState.h"
#include "shell/SettingsNavigation.h"
#include "shell/WindowOpener.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/PaneHeader.h"
#include "ui/Pill.h"
#include "ui/RadioMark.h"
#include "ui/RowText.h"
#include "ui/SectionLabel.h"
#include "ui/SemanticColors.h"
#include "ui/Switch.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace scrivlet {

using PaletteColors::ink;
using PaletteColors::muted;

namespace {

// Stands where an action's id would: the palette's failures are looked up under it and its keys
// are validated with it as the owner. It shares one key space with the action ids, so no action
// may use this id.
const QString paletteOwner = QStringLiteral("palette");
const QString placeholder = QStringLiteral("Record shortcut");

QLabel* failureLabel(const QString& message)
{
    auto* label = new ThemedLabel(message, systemFont(11), [] { return PaletteColors::warningText(); });
    label->setWordWrap(true);
    return label;
}

// A shortcut's row: a click anywhere on it outside the recorder's own buttons records new keys,
// as the pane's subtitle promises.
class RecorderRow : public CardRow
{
public:
    explicit RecorderRow(bool showDivider)
        : CardRow(showDivider)
    {
        setCursor(Qt::PointingHandCursor);
    }

    void setRecorder(ShortcutRecorder* recorder) { m_recorder = recorder; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Each press sets the flag anew, so a second button cancels the click: left down, right
        // down, left up leaves it false and records nothing.
        m_pressed = event->button() == Qt::LeftButton;
        // Accepting the press keeps it from going on to the parent widget and makes this row the
        // one that gets the release.
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A click needs a left press and a left release that both land on the row; dragging off
        // the row before letting go records nothing.
        const bool click
            = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        if (click && m_recorder)
            m_recorder->startRecording();
        event->accept();
    }

private:
    // Null until the row's builder sets it, and a click does nothing until then. The row only
    // points at the recorder and does not delete it.
    ShortcutRecorder* m_recorder = nullptr;
    bool m_pressed = false;
};

// A tile and a column of texts, as the start of a shortcut row.
QVBoxLayout* textColumn(CardRow* row, QWidget* tile)
{
    row->add(tile);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    // The stretch gives the column all the spare width, so a recorder added after it sits at the
    // row's far end. Callers therefore add the recorder last.
    row->content()->addLayout(column, 1);
    return column;
}

} // namespace

ShortcutsServices ShortcutsServices::of(SettingsContext& context)
{
    AppState& state = context.state;
    return ShortcutsServices {state.actions(), state.prefs(), state.shortcutRecording(), context.coordinator,
        context.shortcuts, context.beep, context.navigation, context.windows};
}

ShortcutsPane::ShortcutsPane(ShortcutsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    QVBoxLayout* layout = makePaneLayout(this);

    auto* newAction = new AccentButton(QStringLiteral("New action"), false);
    newAction->setLeadingSymbol(QStringLiteral("plus"), 11, 12);
    newAction->setAccessibleName(QStringLiteral("New action"));
    // The new action's id goes into the navigation before the Actions pane is asked for, so the
    // pane can open on that action.
    connect(newAction, &QAbstractButton::clicked, this, [this] {
        const WritingAction added = m_services.actions.addNew();
        m_services.navigation.setActionID(added.id);
        m_services.windows.showSettings(SettingsPane::Actions);
    });
    layout->addWidget(new PaneHeader(QStringLiteral("Shortcuts"),
        QStringLiteral("Every action can have its own keys. Click one, then press new keys."), newAction));

    auto* rows = new Card();
    // This layout must hold nothing but shortcut rows, because rebuildRows() empties it
    // completely.
    m_rows = rows->rows();
    layout->addWidget(rows);

    layout->addWidget(new SectionLabel(QStringLiteral("When I press a shortcut")));
    layout->addWidget(choicesCard());

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(0, 4, 0, 0);
    auto* note = new ThemedLabel(
        QStringLiteral("Shortcuts work in every app, and pause when you pause Scrivlet from the system tray."),
        systemFont(11.5), muted);
    note->setWordWrap(true);
    footer->addWidget(note, 1);
    auto* reset = new AccentButton(QStringLiteral("Reset to Defaults"), false);
    reset->setAccessibleName(QStringLiteral("Reset to Defaults"));
    connect(reset, &QAbstractButton::clicked, this, &ShortcutsPane::resetShortcuts);
    footer->addWidget(reset, 0, Qt::AlignVCenter);
    layout->addLayout(footer);

    // The first build runs directly, as there are no old rows a recorder could still be using. It
    // needs m_rows, which is set above.
    rebuildRows();
    connect(&m_services.actions, &ActionStore::actionsChanged, this, &ShortcutsPane::scheduleRebuild);
    connect(&m_services.coordinator, &FixCoordinator::shortcutFailuresChanged, this, &ShortcutsPane::scheduleRebuild);
    // Only the settings this pane shows matter here. A new palette shortcut needs its row rebuilt,
    // while the mode and language only need their controls set again.
    connect(&m_services.prefs, &Preferences::changed, this, [this](Preferences::Setting setting) {
        if (setting == Preferences::Setting::PaletteShortcut)
            scheduleRebuild();
        if (setting == Preferences::Setting::ReplaceMode || setting == Preferences::Setting::KeepLanguage)
            showChoices();
    });
}

// Writes to the two stores only; the rows catch up through the change signals connected in the
// constructor.
void ShortcutsPane::resetShortcuts()
{
    m_services.actions.resetAllShortcuts();
    m_services.prefs.setPaletteShortcut(Preferences::defaultPaletteShortcut());
}

void ShortcutsPane::scheduleRebuild()
{
    // A recorder's own edit leads here: its row goes only after it has finished with the key.
    if (m_rebuildPending)
        return;
    // Merges several changes in one turn into one rebuild: if a reset announces both the actions
    // and the palette shortcut, the second call returns early.
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change announced while the rows are being built still
        // queues another one.
        m_rebuildPending = false;
        rebuildRows();
    });
}

void ShortcutsPane::rebuildRows()
{
    // Taking an item out of a layout leaves its widget alive, so both are deleted. The widget
    // takes its labels, recorder and connections with it, which is why this must not run inside a
    // recorder's own signal.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const WritingAction& action : m_services.actions.actions())
        m_rows->addWidget(actionRow(action));
    // The palette row always comes last, which is why it is the one built without a divider.
    m_rows->addWidget(paletteRow());
}

QWidget* ShortcutsPane::actionRow(const WritingAction& action)
{
    auto* row = new RecorderRow(true);
    auto* tile = new IconTile(action.symbol, action.colorHex, 24);
    if (!action.isEnabled) {
        // The tile takes ownership of the effect, so it goes when the row is deleted.
        auto* faded = new QGraphicsOpacityEffect(tile);
        faded->setOpacity(0.4);
        tile->setGraphicsEffect(faded);
    }
    QVBoxLayout* column = textColumn(row, tile);
    auto* names = new QHBoxLayout();
    names->setSpacing(6);
    const bool enabled = action.isEnabled;
    // A long name is cut with "…": the pills and the recorder keep their room.
    auto* name = new ClampedLabel(action.displayName(), 1, systemFont(13, QFont::Medium), enabled ? ink : muted);
    // A click on the name records, as anywhere on the row.
    name->setTextInteractionFlags(Qt::NoTextInteraction);
    names->addWidget(name);
    if (action.id == QLatin1String("fix"))
        names->addWidget(new Pill(QStringLiteral("Default"), PillStyle::Gray));
    if (!enabled)
        names->addWidget(new Pill(QStringLiteral("Off"), PillStyle::Gray));
    names->addStretch(1);
    column->addLayout(names);
    // Failures are keyed by action id. A switched-off action shows none, even if an entry for it
    // remains.
    const auto failure = m_services.coordinator.shortcutFailures().constFind(action.id);
    if (enabled && failure != m_services.coordinator.shortcutFailures().constEnd())
        column->addWidget(failureLabel(failure->message()));

    // The lambdas below outlive this call, and the action belongs to a list that their own edits
    // change, so they keep a copy of the id instead of the reference.
    const QString id = action.id;
    auto* recorder = new ShortcutRecorder(m_services.recording, placeholder, [this, id](const KeyCombo& combo) {
        return validateShortcut(combo, id, m_services.actions, m_services.prefs, m_services.shortcuts);
    });
    recorder->setCombo(action.shortcut);
    recorder->setBeep(m_services.beep);
    recorder->setAccessibleName(action.displayName());
    recorder->setOwnerName(action.displayName());
    // An empty combo is passed on as it is, so clearing the recorder goes through the same path as
    // setting new keys.
    connect(recorder, &ShortcutRecorder::comboEdited, this,
        [this, id](const std::optional<KeyCombo>& combo) { m_services.actions.setShortcut(combo, id); });
    row->add(recorder);
    row->setRecorder(recorder);
    return row;
}

QWidget* ShortcutsPane::paletteRow()
{
    auto* row = new RecorderRow(false);
    QVBoxLayout* column = textColumn(row, new IconTile(QStringLiteral("bolt.fill"), QStringLiteral("F0A05A"), 24));
    column->addWidget(new ThemedLabel(QStringLiteral("Quick actions palette"), systemFont(13, QFont::Medium), ink));
    // Unlike in an action's row, a failure here takes the hint's place instead of being added
    // below it.
    const auto failure = m_services.coordinator.shortcutFailures().constFind(paletteOwner);
    if (failure != m_services.coordinator.shortcutFailures().constEnd()) {
        column->addWidget(failureLabel(failure->message()));
    } else {
        auto* hint = new ThemedLabel(
            QStringLiteral("Type what you want, like “make it friendlier”."), systemFont(11.5), muted);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    auto* recorder = new ShortcutRecorder(m_services.recording, placeholder, [this](const KeyCombo& combo) {
        return validateShortcut(combo, paletteOwner, m_services.actions, m_services.prefs, m_services.shortcuts);
    });
    recorder->setCombo(m_services.prefs.paletteShortcut());
    recorder->setBeep(m_services.beep);
    recorder->setAccessibleName(QStringLiteral("Quick actions palette"));
    recorder->setOwnerName(QStringLiteral("Quick actions palette"));
    connect(recorder, &ShortcutRecorder::comboEdited, this,
        [this](const std::optional<KeyCombo>& combo) { m_services.prefs.setPaletteShortcut(combo); });
    row->add(recorder);
    row->setRecorder(recorder);
    return row;
}

QWidget* ShortcutsPane::choicesCard()
{
    auto* card = new Card();

    auto* modes = new CardRow(true);
    const auto radio = [this, modes](const QString& text, ReplaceMode mode) {
        auto* mark = new RadioMark(text);
        // QAbstractButton emits clicked on a user's click but not from setChecked(), so
        // showChoices() can set the controls without writing the preferences back.
        connect(mark, &QAbstractButton::clicked, this, [this, mode] { m_services.prefs.setReplaceMode(mode); });
        modes->add(mark);
        auto* label = new ThemedLabel(text, systemFont(13), ink);
        label->setBuddy(mark);
        modes->add(label);
        modes->content()->addSpacing(10);
        return mark;
    };
    m_preview = radio(QStringLiteral("Show me a preview first"), ReplaceMode::Preview);
    m_instant = radio(QStringLiteral("Replace right away"), ReplaceMode::Instant);
    modes->addStretch();
    card->addRow(modes);

    auto* language = new CardRow(false);
    m_keepLanguage = new Switch(QStringLiteral("Keep the language I wrote in"));
    connect(m_keepLanguage, &QAbstractButton::clicked, this, [this](bool on) { m_services.prefs.setKeepLanguage(on); });
    language->add(new RowText(QStringLiteral("Keep the language I wrote in")), 1)->add(m_keepLanguage);
    card->addRow(language);
    // Must come after both radio marks and the switch exist, since it uses all three pointers
    // without a check.
    showChoices();
    return card;
}

void ShortcutsPane::showChoices()
{
    const Preferences& prefs = m_services.prefs;
    // Both marks are set from the same stored mode, so the preference, not the last click, decides
    // which one is on.
    m_preview->setChecked(prefs.replaceMode() == ReplaceMode::Preview);
    m_instant->setChecked(prefs.replaceMode() == ReplaceMode::Instant);
    m_keepLanguage->setChecked(prefs.keepLanguage());
}

QStringList ShortcutsPage::keywords() const
{
    return {"keys", "hotkey", "record", "palette", "quick actions", "keyboard"};
}

} // namespace scrivlet
