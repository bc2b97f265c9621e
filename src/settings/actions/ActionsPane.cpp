/*
 * Keeps a list of actions and one editor in step with the action store. User input, navigation
 * requests and store signals all lead to rebuildList() and showEditor(), which work out the
 * selection afresh through selectedAction() instead of being handed it. The id in `m_selectedID`
 * and the current rows and editor are the shared state. Rows and editors are replaced with
 * deleteLater(), because the call that replaces them may have started inside one of them.
 */
#include "settings/actions/ActionsPane.h"

#include "model/ActionStore.h"
#include "settings/actions/ActionEditor.h"
#include "settings/actions/ActionListRow.h"
#include "settings/actions/ActionTester.h"
#include "settings/common/KeyboardLanding.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/RevealSelection.h"
#include "settings/common/SettingsContext.h"
#include "shell/AppState.h"
#include "shell/SettingsNavigation.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/ConfirmationDialog.h"
#include "ui/PaneHeader.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

constexpr int listWidth = 196;

} // namespace

ActionsServices ActionsServices::of(SettingsContext& context)
{
    // The first three fields are bound as references, so the store, the navigation and the
    // confirmation dialog have to outlive the pane that receives this struct.
    return ActionsServices {
        context.state.actions(), context.navigation, context.confirmations, ActionEditorServices::of(context)};
}

ActionsPane::ActionsPane(ActionsServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setAccessibleName(QStringLiteral("Actions"));
    QVBoxLayout* layout = makePaneLayout(this);
    auto* add = new AccentButton(QStringLiteral("New action"), false);
    add->setLeadingSymbol(QStringLiteral("plus"), 11, 12);
    add->setAccessibleName(QStringLiteral("New action"));
    connect(add, &QAbstractButton::clicked, this, &ActionsPane::addNewAction);
    m_new = add;
    layout->addWidget(new PaneHeader(QStringLiteral("Actions"),
        QStringLiteral("Change what any action does, give it a model, or make your own."), add));

    auto* columns = new QHBoxLayout();
    columns->setSpacing(14);
    auto* card = new Card();
    card->setFixedWidth(listWidth);
    auto* list = new QWidget(card);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(5, 5, 5, 5);
    m_list->setSpacing(2);
    card->addRow(list);
    // The list card keeps its fixed width and sits at the top; the editor column has stretch 1 and
    // takes the width that remains.
    columns->addWidget(card, 0, Qt::AlignTop);
    m_editorColumn = new QVBoxLayout();
    m_editorColumn->setContentsMargins(0, 0, 0, 0);
    columns->addLayout(m_editorColumn, 1);
    layout->addLayout(columns);
    layout->addStretch(1);

    // A store change refreshes both halves without revealSelection(), so an edit does not scroll
    // the pane; showSelection() adds that step for a new selection.
    connect(&m_services.actions, &ActionStore::actionsChanged, this, [this] {
        rebuildList();
        showEditor();
    });
    connect(&m_services.navigation, &SettingsNavigation::actionIDChanged, this, &ActionsPane::takeNavigationRequest);
    // A request set before the pane existed sent its signal to nobody, so it is looked for once
    // here, after the layouts that select() fills have been made.
    takeNavigationRequest();
    // If a request was just taken, the list and editor already exist: rebuildList() then updates
    // the rows in place and showEditor() returns early. Without one, these two calls build them.
    rebuildList();
    showEditor();
}

// A stale id is not cleared here; it just fails the lookup and the first action stands in. With
// actions A and B and a chosen id that is gone, the result is A.
std::optional<WritingAction> ActionsPane::selectedAction() const
{
    const ActionStore& actions = m_services.actions;
    if (m_selectedID) {
        if (std::optional<WritingAction> chosen = actions.action(*m_selectedID))
            return chosen;
    }
    if (actions.actions().isEmpty())
        return std::nullopt;
    return actions.actions().first();
}

void ActionsPane::select(const QString& actionID)
{
    m_selectedID = actionID;
    showSelection();
}

// The order matters: revealSelection() needs the editor and the row that belong to the new
// selection, and these may be created by the two calls before it.
void ActionsPane::showSelection()
{
    rebuildList();
    showEditor();
    revealSelection(m_editor ? m_editor->identity() : nullptr, selectedRow());
}

// Matches by id through selectedAction(), so the fallback to the first action finds its row too.
// Rows have to be up to date, which is why callers run rebuildList() first.
ActionListRow* ActionsPane::selectedRow() const
{
    const std::optional<WritingAction> action = selectedAction();
    if (!action)
        return nullptr;
    for (ActionListRow* row : m_rows) {
        if (row->action().id == action->id)
            return row;
    }
    return nullptr;
}

// select() comes before nameNewAction() because the name field belongs to the editor that select()
// puts up for the new action.
void ActionsPane::addNewAction()
{
    select(m_services.actions.addNew().id);
    nameNewAction();
}

void ActionsPane::nameNewAction()
{
    // A name typed at once replaces the one it came with.
    if (m_editor)
        landKeyboardOn(m_editor->nameField(), Qt::OtherFocusReason);
}

void ActionsPane::confirmDelete()
{
    // The id is copied into the callback now, since the selection may be a different one by the
    // time the user answers.
    const std::optional<WritingAction> action = selectedAction();
    const std::optional<QString> id = action ? std::optional(action->id) : std::nullopt;
    const ConfirmationRequest request {
        QStringLiteral("Delete ") + quotedName(action ? action->name : QString()) + u'?',
        QStringLiteral("Its shortcut and instructions will be removed."),
        QStringLiteral("Delete Action"),
    };
    // The answer deletes the action the question named.
    m_services.confirmations.ask(this, request, [this, id] {
        if (!id)
            return;
        ActionStore& actions = m_services.actions;
        actions.remove(*id);
        // Pins the new first action by id instead of leaving the removed id to fall back. The
        // selection then stays with that action even if the order changes later.
        m_selectedID = actions.actions().isEmpty() ? std::nullopt : std::optional(actions.actions().first().id);
        showSelection();
        // The keyboard goes on from the row selected in the deleted one's place.
        if (ActionListRow* row = selectedRow())
            landKeyboardOn(row);
    });
}

QMenu* ActionsPane::rowMenu(int index)
{
    auto* menu = new QMenu(this);
    const QList<WritingAction>& actions = m_services.actions.actions();
    // An index outside the list, such as the -1 for a row no longer in `m_rows`, gives an empty
    // menu and not null, so the caller can treat both cases alike.
    if (index < 0 || index >= actions.size())
        return menu;
    const WritingAction& action = actions.at(index);
    // Copied because `action` refers into the store's list, while the handlers below run after
    // this method has returned.
    const QString id = action.id;
    // The list may have changed by the time an item is chosen: the action is found again by id.
    const auto moveBy = [this, id](int offset) {
        ActionStore& store = m_services.actions;
        for (int position = 0; position < store.actions().size(); ++position) {
            if (store.actions().at(position).id == id) {
                // Move Up from position 2 passes destination 1. Move Down from position 2 passes
                // 4: once the action is taken out, that gap is position 3.
                store.move({position}, position + offset);
                return;
            }
        }
    };
    QAction* up = menu->addAction(QStringLiteral("Move Up"), this, [moveBy] { moveBy(-1); });
    up->setEnabled(index > 0);
    // The destination counts positions before the move: two on is one place down.
    QAction* down = menu->addAction(QStringLiteral("Move Down"), this, [moveBy] { moveBy(2); });
    down->setEnabled(index < actions.size() - 1);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Duplicate"), this, [this, id] {
        // Looked up when the item is chosen, so the copy is made from the action as it then
        // stands; if it has been removed, nothing happens.
        if (const std::optional<WritingAction> current = m_services.actions.action(id)) {
            select(m_services.actions.duplicate(*current).id);
            nameNewAction();
        }
    });
    if (!action.isBuiltIn) {
        menu->addAction(QStringLiteral("Delete…"), this, [this, id] {
            // confirmDelete() asks about the selected action, so the row's action has to be
            // selected first; a right click alone does not select it.
            select(id);
            confirmDelete();
        });
    }
    return menu;
}

void ActionsPane::takeNavigationRequest()
{
    SettingsNavigation& navigation = m_services.navigation;
    const std::optional<QString> requested = navigation.actionID();
    if (!requested)
        return;
    // Cleared before the request is acted on: if clearing signals a change, the nested call finds
    // no id and returns at the check above.
    navigation.setActionID(std::nullopt);
    select(*requested);
    // The requests are for actions just made (a new one, a copy): ready to be named.
    nameNewAction();
}

// Has two paths. If the rows show the same ids in the same order, they are updated in place, which
// keeps their widgets and the keyboard focus. Otherwise the rows are all replaced. Renaming B in
// A, B, C takes the first path; removing B makes the sizes 3 and 2 and takes the second.
void ActionsPane::rebuildList()
{
    const QList<WritingAction>& actions = m_services.actions.actions();
    const std::optional<WritingAction> selected = selectedAction();
    const auto isSelected = [&](const WritingAction& action) { return selected && selected->id == action.id; };

    // Different sizes make this false at once, and the loop is skipped, so `m_rows` is not read
    // past its end.
    bool sameOrder = m_rows.size() == actions.size();
    for (int index = 0; sameOrder && index < actions.size(); ++index)
        sameOrder = m_rows.at(index)->action().id == actions.at(index).id;
    if (sameOrder) {
        for (int index = 0; index < actions.size(); ++index)
            m_rows.at(index)->setAction(actions.at(index), isSelected(actions.at(index)));
        return;
    }

    for (ActionListRow* row : std::as_const(m_rows)) {
        // Later: the row may be the one whose click led here.
        row->hide();
        row->deleteLater();
    }
    // The old rows still exist until the event loop deletes them, but they must leave `m_rows`
    // now, or selectedRow() could return one of them.
    m_rows.clear();
    for (int index = 0; index < actions.size(); ++index) {
        const WritingAction& action = actions.at(index);
        auto* row = new ActionListRow(action, isSelected(action));
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        const QString id = action.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
        // The index is found from the row at the moment of the click, because a position captured
        // here could be out of date by then.
        connect(row, &QWidget::customContextMenuRequested, this,
            [this, row](const QPoint& position) { showRowMenu(int(m_rows.indexOf(row)), row->mapToGlobal(position)); });
        m_list->addWidget(row);
        m_rows.append(row);
    }
}

void ActionsPane::showRowMenu(int index, const QPoint& globalPosition)
{
    // Not modal: its items change the list, whose rows (the one clicked too) are then replaced.
    QMenu* menu = rowMenu(index);
    // Carries out the caller's duty to delete the menu: popup() returns at once, so it cannot be
    // deleted here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void ActionsPane::dropEditor()
{
    if (!m_editor)
        return;
    // The editor lives on until the event loop deletes it, so a running test is stopped now and
    // not left to the destructor.
    m_editor->tester().stop();
    // Later: the editor may be the one asking (its Duplicate button).
    m_editor->hide();
    m_editor->deleteLater();
    // Cleared at once, since the QPointer would go on pointing at the hidden editor until its
    // deletion.
    m_editor = nullptr;
}

void ActionsPane::showEditor()
{
    const std::optional<WritingAction> action = selectedAction();
    // The same action keeps its editor, so a store change during typing does not take away the
    // field, its cursor or a running test.
    if (m_editor && action && m_editor->actionID() == action->id)
        return;
    dropEditor();
    if (!action)
        return;
    m_editor = new ActionEditor(
        m_services.editor, *action, [this] { confirmDelete(); }, this);
    m_editorColumn->addWidget(m_editor);
}

QStringList ActionsPage::keywords() const
{
    return {"instructions", "prompt", "improve prompt", "chatgpt", "translate", "custom", "fix", "grammar",
        "friendlier", "formal", "bullet"};
}

} // namespace scrivlet
