/*
 * Builds the Memory settings pane and keeps it in step with the memory store, the preferences and
 * the draft preview. User actions write to the store or the preferences, whose signals lead back
 * into three redraw methods: one for the switches and shortcut keys, one for the preview card, one
 * for the count, rows and messages. Those methods read shared view state: the search text, the
 * draft's matches, the id being edited and its text. Rows are made from that state, so an
 * unfinished edit lives in the pane and outlasts its row. The widgets must exist before the first
 * redraw, which ends the constructor.
 */
#include "settings/memory/MemoryPane.h"

#include "core/BuildSettings.h"
#include "memory/HistoryStore.h"
#include "memory/MemorySearch.h"
#include "memory/MemoryStore.h"
#include "model/Preferences.h"
#include "platform/ApplicationDirectory.h"
#include "platform/Clipboard.h"
#include "platform/DesktopOpener.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/SettingsContext.h"
#include "settings/memory/FileFailureText.h"
#include "settings/memory/MemoryAddForm.h"
#include "settings/memory/MemoryDraftPreview.h"
#include "settings/memory/MemoryPreviewCard.h"
#include "settings/memory/MemoryRow.h"
#include "settings/memory/MemorySection.h"
#include "settings/memory/MemoryTexts.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ConfirmationDialog.h"
#include "ui/Fonts.h"
#include "ui/Keycaps.h"
#include "ui/Logo.h"
#include "ui/PaletteColors.h"
#include "ui/PaneHeader.h"
#include "ui/Pill.h"
#include "ui/RelativeDateTicker.h"
#include "ui/RowText.h"
#include "ui/SearchField.h"
#include "ui/SectionLabel.h"
#include "ui/SemanticColors.h"
#include "ui/Switch.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace scrivlet {
using PaletteColors::ink;
using PaletteColors::muted;

namespace {

// The program's own name, which the scope menu never offers from the recent fixes.
const QString ownName = QStringLiteral("Scrivlet");

// A row of the switches card: the tile, the title over its detail, and the trailing control.
CardRow* switchRow(const QString& symbol, const QString& colorHex, const QString& title, const QString& detail,
    QWidget* control, bool divider)
{
    auto* row = new CardRow(divider);
    row->add(new IconTile(symbol, colorHex, 28));
    row->add(new RowText(title, detail, muted), 1);
    // A null control gives a row of tile and text alone.
    if (control)
        row->add(control);
    return row;
}

} // namespace

// The braces fill the fields in the order the struct declares them, so a field moved there has to
// move here too. The fields are references: copies of the struct share the same objects, and these
// must outlive the pane.
MemoryServices MemoryServices::of(SettingsContext& context)
{
    AppState& state = context.state;
    return MemoryServices {state.memory(), state.prefs(), state.history(), context.applications, state.clock(),
        context.confirmations, context.desktopOpener(), context.desktopClipboard()};
}

MemoryPane::MemoryPane(MemoryServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_draftPreview(new MemoryDraftPreview(services.memory, this))
{
    setAccessibleName(QStringLiteral("Memory"));
    QVBoxLayout* layout = makePaneLayout(this);
    // Starts without text; showMemories writes the count at the end of the constructor and after
    // each change.
    m_countPill = new Pill(QString(), PillStyle::Green, true);
    layout->addWidget(new PaneHeader(QStringLiteral("Memory"),
        QStringLiteral("What Scrivlet knows about you and how you write. Kept on this computer."), m_countPill));
    layout->addWidget(makeSwitchesCard());

    layout->addWidget(new SectionLabel(QStringLiteral("Add a memory")));
    auto* addCard = new Card(12);
    m_addForm = new MemoryAddForm(m_services.memory);
    connect(m_addForm, &MemoryAddForm::added, this, &MemoryPane::addedMemory);
    addCard->addRow(m_addForm);
    layout->addWidget(addCard);

    layout->addWidget(new SectionLabel(QStringLiteral("Find")));
    layout->addWidget(makeFindField());
    m_preview = new MemoryPreviewCard();
    layout->addWidget(m_preview);

    m_emptyState = makeEmptyState();
    layout->addWidget(m_emptyState);
    // One section per kind is made once and kept for the life of the pane. Later redraws only hand
    // it new entries, and it calls back into makeRow for the row widgets.
    for (const MemoryKind kind : allMemoryKinds()) {
        auto* section = new MemorySection(
            kind, [this](const MemoryItem& item, const MemoryRow::Look& look) { return makeRow(item, look); });
        connect(section, &MemorySection::clearRequested, this, [this, kind] { askToClear(kind); });
        m_sections.append(section);
        layout->addWidget(section);
    }
    m_noMatch = new ThemedLabel(QString(), systemFont(12), muted);
    m_noMatch->setContentsMargins(4, 0, 0, 0);
    m_noMatch->setWordWrap(true);
    layout->addWidget(m_noMatch);
    m_failure = new ThemedLabel(QString(), systemFont(11.5), [] { return PaletteColors::warningText(); });
    m_failure->setWordWrap(true);
    m_failure->hide();
    layout->addWidget(m_failure);
    layout->addWidget(makeFooter());
    layout->addStretch(1);

    MemoryStore& memory = m_services.memory;
    // Connected after the widgets above are made, because showMemories uses them without null
    // checks.
    connect(&memory, &MemoryStore::itemsChanged, this, &MemoryPane::showMemories);
    // The rows' "8 seconds ago" stays true while the pane is open.
    auto* ticker = new RelativeDateTicker(*this, m_services.clock, [&memory]() -> std::optional<QDateTime> {
        // Creation times of 10:00, 10:05 and 10:02 give 10:05, whatever their order in the store.
        // An empty store gives no date.
        std::optional<QDateTime> newest;
        for (const MemoryItem& item : memory.items())
            if (!newest || item.created > *newest)
                newest = item.created;
        return newest;
    });
    // The ages are worked out from the time passed into each row's look, so a tick has to go
    // through the whole redraw to bring them up to date.
    connect(ticker, &RelativeDateTicker::tick, this, &MemoryPane::showMemories);
    connect(&memory, &MemoryStore::itemsChanged, ticker, &RelativeDateTicker::restart);
    connect(&m_services.prefs, &Preferences::changed, this, [this](Preferences::Setting setting) {
        using Setting = Preferences::Setting;
        // Other settings leave the pane as it is. The shortcut is among these three because the
        // quick add row shows its keys.
        if (setting == Setting::UseMemory || setting == Setting::LearnFromFixes || setting == Setting::PaletteShortcut)
            showPreferences();
        if (setting == Setting::UseMemory)
            showPreview();
    });
    // Matches arrive later than the text they belong to, so the redraw done by searchChanged can't
    // cover them.
    connect(m_draftPreview, &MemoryDraftPreview::matchesChanged, this, [this] {
        showPreview();
        // The rows of the memories the draft would use show it.
        showMemories();
    });
    // No signal has fired yet, so the first state is drawn by hand.
    showPreferences();
    showPreview();
    showMemories();
}

MemoryPane::~MemoryPane() = default;

QWidget* MemoryPane::makeSwitchesCard()
{
    auto* card = new Card(0);
    m_useMemory = new Switch(QStringLiteral("Use memory when writing"));
    // clicked comes from the user's click and not from setChecked. showPreferences can therefore
    // set the switch from the stored value without writing it back and starting a loop.
    connect(m_useMemory, &QAbstractButton::clicked, this, [this](bool on) { m_services.prefs.setUseMemory(on); });
    card->addRow(switchRow(QStringLiteral("brain.head.profile"), QStringLiteral("D4A72C"),
        QStringLiteral("Use memory when writing"),
        QStringLiteral("Before each request, Scrivlet finds the few memories that fit your text and the app "
                       "you’re in, and gives only those to the model."),
        m_useMemory, true));

    m_learn = new Switch(QStringLiteral("Learn from fixes I replace"));
    connect(m_learn, &QAbstractButton::clicked, this, [this](bool on) { m_services.prefs.setLearnFromFixes(on); });
    card->addRow(switchRow(QStringLiteral("sparkles"), QStringLiteral("9A7CF0"),
        QStringLiteral("Learn from fixes I replace"),
        QStringLiteral("Keeps the sentences you fix as examples of your voice, so rewrites sound like you. Up to %1, "
                       "oldest forgotten first.")
            .arg(MemoryStore::largestLearnedCount),
        m_learn, true));

    // Made without keys; showPreferences fills them in, or hides the widget when no shortcut is
    // set.
    m_quickAddKeys = new Keycaps({}, Keycaps::Size::Small);
    card->addRow(switchRow(QStringLiteral("command"), QStringLiteral("8E99A5"), QStringLiteral("Quick add"),
        QStringLiteral("Type “remember” and a sentence in quick actions, or just “remember” to save what’s selected."),
        m_quickAddKeys, false));
    return card;
}

QWidget* MemoryPane::makeFindField()
{
    m_search = new SearchField(QStringLiteral("Search, or paste a draft to see which memories it would use"),
        QStringLiteral("Search memories"));
    m_search->setFramed(true);
    connect(m_search, &SearchField::textEdited, this, &MemoryPane::searchChanged);
    return m_search;
}

QWidget* MemoryPane::makeEmptyState()
{
    auto* card = new Card(18);
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(new Mascot(64), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    column->addWidget(
        new ThemedLabel(QStringLiteral("Teach your quillmate a few things"), systemFont(14, QFont::DemiBold), ink));
    auto* text = new ThemedLabel(
        QStringLiteral("Add your name, the names you type a lot, and how you like your writing. Scrivlet brings up "
                       "only what fits each text, so a fix gets “Ilvane” right and an improved prompt knows you "
                       "build with GTK."),
        systemFont(12.5), muted);
    text->setWordWrap(true);
    column->addWidget(text);
    // Takes the spare height, so the title and text stay at the top beside the mascot, which is
    // aligned there too.
    column->addStretch(1);
    row->addLayout(column, 1);
    card->addRow(content);
    return card;
}

QWidget* MemoryPane::makeFooter()
{
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    auto* note = new SymbolLabel(QStringLiteral("lock.fill"),
        QStringLiteral("Stored only on this computer, never synced. With a provider, only the memories that fit a "
                       "request go with it."),
        systemFont(11.5), muted);
    note->setWordWrap(true);
    row->addWidget(note, 1);
    m_showFile = new AccentButton(QStringLiteral("Show in file manager"), false);
    m_showFile->setAccessibleName(QStringLiteral("Show in file manager"));
    connect(m_showFile, &QAbstractButton::clicked, this, &MemoryPane::showInFileManager);
    row->addWidget(m_showFile);
    m_clearAll = new AccentButton(QStringLiteral("Clear All…"), false);
    m_clearAll->setAccessibleName(QStringLiteral("Clear All…"));
    // No kind stands for every kind, both in the question asked and in the call that clears the
    // store.
    connect(m_clearAll, &QAbstractButton::clicked, this, [this] { askToClear(std::nullopt); });
    row->addWidget(m_clearAll);
    return footer;
}

// Qt also sends a show event when a minimised window comes back, so the names are gathered again
// then. Until the first one the list is empty.
void MemoryPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The apps the scope menu offers are gathered each time the pane comes up.
    m_appNames = MemoryTexts::scopeAppNames(m_services.history.records(), m_services.memory.items(),
        m_services.applications.runningApplications(), ownName, QString::fromUtf8(build::desktopEntryId));
    m_addForm->setAppNames(m_appNames);
}

bool MemoryPane::isDraft() const
{
    return isMemoryDraft(m_search->text());
}

// A draft is a whole text and not a search term: filtering by it would hide the very rows that are
// to be marked as used.
QList<MemoryItem> MemoryPane::visibleItems() const
{
    const QList<MemoryItem>& items = m_services.memory.items();
    return isDraft() ? items : filteredMemories(items, m_search->text());
}

// Typing "dark mode" (two words) drops any lookup, hides the card and filters the list. At a
// fourth word the text becomes a draft: the card shows at once and the list is whole again, while
// the matches follow after the quiet spell. From one draft to the next the earlier matches stay
// until new ones land. Both redraws are called here because matchesChanged is silent when the
// matches stay the same, for instance empty before and after.
void MemoryPane::searchChanged()
{
    m_draftPreview->setText(m_search->text());
    showPreview();
    showMemories();
}

// Copies the stored preferences into the widgets, never the other way, so it can run after any
// change, including one made outside this pane.
void MemoryPane::showPreferences()
{
    const Preferences& prefs = m_services.prefs;
    m_useMemory->setChecked(prefs.useMemory());
    m_learn->setChecked(prefs.learnFromFixes());
    // Learning goes with memory: greyed while memory is off, its value kept.
    m_learn->setEnabled(prefs.useMemory());
    const std::optional<KeyCombo>& shortcut = prefs.paletteShortcut();
    // An unset shortcut gives an empty key list, and the widget is hidden as well.
    m_quickAddKeys->setKeys(shortcut ? shortcut->displayParts() : QStringList());
    m_quickAddKeys->setVisible(shortcut.has_value());
}

// Visibility depends on the text alone, so a draft with no matches still has its card. The memory
// switch is passed along for the card's warning.
void MemoryPane::showPreview()
{
    m_preview->setVisible(isDraft());
    m_preview->show(m_draftPreview->matches(), m_services.prefs.useMemory());
}

// Redraws everything that depends on the stored memories, the search, the matches or the edit. It
// reads the current state afresh and takes no arguments, so any signal can lead here and repeated
// calls do no harm to an edit: its text comes from m_editText.
void MemoryPane::showMemories()
{
    const QList<MemoryItem>& all = m_services.memory.items();
    m_countPill->setText(MemoryTexts::countPill(all.size()));
    m_clearAll->setEnabled(!all.isEmpty());
    m_emptyState->setVisible(all.isEmpty());

    // The edit under way keeps its focus and cursor when the rows are made again.
    int cursor = -1;
    // The call is written this->row because the new local variable already hides the method of
    // that name in its own initializer. The cursor stays -1 when no row is being edited, its row
    // isn't shown or its field lacks the focus; 0 is a real position, at the start of the text.
    if (MemoryRow* row = m_editingID ? this->row(*m_editingID) : nullptr; row && row->editField()) {
        if (row->editField()->hasFocus())
            cursor = row->editField()->cursorPosition();
    }
    const QList<MemoryItem> visible = all.isEmpty() ? QList<MemoryItem>() : visibleItems();
    // Read once, so that the ages in one redraw are told from the same moment.
    const QDateTime now = m_services.clock.now();
    for (MemorySection* section : std::as_const(m_sections)) {
        const MemoryKind kind = section->kind();
        // The section gets the ids of all its stored memories besides the entries to show. With
        // five stored memories of a kind and a search that fits two, it receives two entries and
        // five ids, and so can tell a filtered memory from a forgotten one.
        QSet<QUuid> stored;
        for (const MemoryItem& item : all) {
            if (item.kind == kind)
                stored.insert(item.id);
        }
        QList<MemorySection::Entry> entries;
        // Keeps the order of the visible list, so a search's ranking carries over into each
        // section.
        for (const MemoryItem& item : visible) {
            if (item.kind == kind)
                entries.append({item, look(item, now)});
        }
        section->showEntries(entries, stored);
    }

    const QString search = m_search->text();
    // The message is for a search alone. An empty store has its own card, and a draft leaves every
    // memory in the list.
    const bool noMatch = !all.isEmpty() && !isDraft() && !search.isEmpty() && visible.isEmpty();
    m_noMatch->setText(noMatch ? MemoryTexts::noMatch(search) : QString());
    m_noMatch->setVisible(noMatch);

    if (cursor >= 0 && m_editingID) {
        // The row is looked up a second time because the sections may have replaced it since the
        // cursor was read. It can also be gone, when the search no longer fits the memory; the
        // edit then goes on in the pane's state and shows again with the row.
        if (MemoryRow* row = this->row(*m_editingID); row && row->editField()) {
            row->editField()->setFocus(Qt::OtherFocusReason);
            row->editField()->setCursorPosition(cursor);
        }
    }
}

// Gathers what a row shows beyond the memory itself. Matches are compared by id, since a match
// carries its own item, which may differ from the stored one by now.
MemoryRow::Look MemoryPane::look(const MemoryItem& item, const QDateTime& now) const
{
    bool wouldUse = false;
    for (const MemoryRanker::Match& match : m_draftPreview->matches())
        wouldUse = wouldUse || match.item.id == item.id;
    // An empty optional equals no id, so without an edit under way this is false for each row.
    const bool editing = m_editingID == item.id;
    return MemoryRow::Look {
        .wouldUse = wouldUse, .editing = editing, .editText = editing ? m_editText : QString(), .now = now};
}

MemoryRow* MemoryPane::makeRow(const MemoryItem& item, const MemoryRow::Look& look)
{
    auto* row = new MemoryRow(item, look);
    // The handlers keep the id and not the item: the memory may change or go while the row is on
    // screen, and the store is asked when the click comes.
    const QUuid id = item.id;
    connect(row, &MemoryRow::editRequested, this, [this, id] { startEditing(id); });
    connect(row, &MemoryRow::saveRequested, this, [this, id](const QString& text) { saveEdit(id, text); });
    connect(row, &MemoryRow::cancelRequested, this, &MemoryPane::cancelEditing);
    // Stored without a redraw, which would replace the field under the user's typing. The next
    // redraw for another reason starts the new field from this text.
    connect(row, &MemoryRow::editTextChanged, this, [this](const QString& text) { m_editText = text; });
    connect(row, &MemoryRow::pinRequested, this, [this, id] { m_services.memory.togglePin(id); });
    connect(row, &MemoryRow::copyRequested, this, [this, id] {
        // Copies the text as it is stored at the click. If the memory is gone, the clipboard is
        // left alone.
        for (const MemoryItem& stored : m_services.memory.items()) {
            if (stored.id == id)
                m_services.clipboard.setText(stored.text);
        }
    });
    connect(row, &MemoryRow::forgetRequested, this, [this, id] {
        showFailure(QStringLiteral("This memory could not be forgotten."), m_services.memory.remove(id));
    });
    return row;
}

// Takes the text from the store, so an edit starts from the latest version. An unknown id changes
// nothing, and an edit under way in another row goes on.
void MemoryPane::startEditing(const QUuid& id)
{
    for (const MemoryItem& stored : m_services.memory.items()) {
        if (stored.id != id)
            continue;
        // Another row's edit is dropped unsaved.
        m_editText = stored.text;
        // Text and id must be set before the redraw, because look reads both to decide which row
        // becomes an editor and what it holds.
        m_editingID = id;
        showMemories();
        if (MemoryRow* row = this->row(id); row && row->editField()) {
            row->editField()->setFocus(Qt::OtherFocusReason);
            // Puts the cursor behind the last character without selecting, so the first key typed
            // adds to the text and doesn't replace it.
            row->editField()->end(false);
        }
        return;
    }
}

// The edit is ended before the store is changed: a redraw set off by the store's signal would
// otherwise make the row an editor again. The redraw at the end closes the editor even if the
// store reports no change.
void MemoryPane::saveEdit(const QUuid& id, const QString& text)
{
    m_editText = text;
    m_editingID.reset();
    // Only the text changes: a use counted or a pin set while the row was edited stays.
    m_services.memory.editText(id, text);
    showMemories();
}

// m_editText may keep its old value, since look hands it out only while an id is being edited and
// startEditing overwrites it.
void MemoryPane::cancelEditing()
{
    m_editingID.reset();
    showMemories();
}

// Nothing is forgotten here; the clearing waits in the callback given to the dialog.
void MemoryPane::askToClear(std::optional<MemoryKind> kind)
{
    const ConfirmationRequest request {
        .title = kind ? QStringLiteral("Forget every ") + memoryKindLabel(*kind) + QStringLiteral(" memory?")
                      : QStringLiteral("Forget everything Scrivlet remembers?"),
        .detail = QStringLiteral("They’re deleted from this computer. This can’t be undone."),
        .destructiveLabel
        = kind ? QStringLiteral("Forget ") + memoryKindLabel(*kind) : QStringLiteral("Forget Everything"),
    };
    // The answer may come after the settings window has closed. The guarded pointer turns null
    // with the pane, and the callback then does nothing.
    QPointer<MemoryPane> pane(this);
    m_services.confirmations.ask(this, request, [pane, kind] {
        if (pane)
            pane->showFailure(
                QStringLiteral("Your memories could not be forgotten."), pane->m_services.memory.clear(kind));
    });
}

void MemoryPane::showInFileManager()
{
    const QString path = m_services.memory.filePath();
    DesktopOpener& opener = m_services.opener;
    // The store keeps no file while it holds no memory: the folder that would hold it opens.
    if (QFileInfo(path).isFile())
        opener.revealFiles({path});
    else
        opener.openFolder(QFileInfo(path).absolutePath());
}

// Takes the result of a forgetting as it comes. No error hides the label, so a success also clears
// the message of an earlier failure.
void MemoryPane::showFailure(const QString& what, const std::optional<FileWriteError>& error)
{
    m_failure->setText(fileFailureText(what, error));
    m_failure->setVisible(error.has_value());
}

void MemoryPane::addedMemory(const MemoryItem& item)
{
    // The memory just added is brought into sight when the search would hide it.
    if (!m_search->text().isEmpty() && filteredMemories({item}, m_search->text()).isEmpty()) {
        // The field is emptied from code, so searchChanged is called directly to cancel the lookup
        // and redraw the card and the list for the empty text.
        m_search->setText(QString());
        searchChanged();
    }
}

// Checks isHidden and not isVisible, which would be false for each section as long as the pane
// itself isn't on screen.
QList<MemoryRow*> MemoryPane::rows() const
{
    QList<MemoryRow*> found;
    for (const MemorySection* section : m_sections) {
        if (!section->isHidden())
            found += section->rows();
    }
    return found;
}

// Finds shown rows only: null means that no shown section has a row for the memory, not that the
// store lacks it.
MemoryRow* MemoryPane::row(const QUuid& id) const
{
    for (MemoryRow* row : rows()) {
        if (row->item().id == id)
            return row;
    }
    return nullptr;
}

QStringList MemoryPane::sectionHeadings() const
{
    QStringList headings;
    for (const MemorySection* section : m_sections) {
        if (!section->isHidden())
            headings.append(section->heading());
    }
    return headings;
}

// Gives null when the kind has no section on show, so callers must check the result.
QAbstractButton* MemoryPane::sectionClearButton(MemoryKind kind) const
{
    for (const MemorySection* section : m_sections) {
        if (!section->isHidden() && section->kind() == kind)
            return section->clearButton();
    }
    return nullptr;
}

QStringList MemoryPage::keywords() const
{
    return {"remember", "about me", "style", "words", "dictionary", "spelling", "names", "learn", "context", "personal",
        "voice", "search"};
}

} // namespace scrivlet
