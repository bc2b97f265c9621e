#pragma once

#include "settings/actions/ActionEditor.h"
#include "settings/common/SettingsPage.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace scrivlet {

class ActionListRow;
class ConfirmationDialog;
struct SettingsContext;
struct WritingAction;

// What the Actions pane reads and changes: the writing actions, the window's navigation (which
// action to show), the confirmation of a deletion, and what its editor works with.
struct ActionsServices
{
    ActionStore& actions;
    SettingsNavigation& navigation;
    ConfirmationDialog& confirmations;
    ActionEditorServices editor;

    static ActionsServices of(SettingsContext& context);
};

// The Actions pane: every writing action in the user's order, and beside the list the editor of
// the selected one. It keeps only the selection: an id, which falls back to the first action when
// nothing was chosen or the chosen action is gone. A request for an action in the navigation
// (`actionID`) is taken once, when the pane is made and whenever it is set, and then cleared. A new
// selection is brought into view, and an action just made (New action, a copy asked for through
// the navigation) gets the keyboard in its name.
class ActionsPane : public QWidget
{
    Q_OBJECT

public:
    explicit ActionsPane(ActionsServices services, QWidget* parent = nullptr);

    // The action shown: the chosen one, else the first; none for an empty list.
    std::optional<WritingAction> selectedAction() const;
    void select(const QString& actionID);
    void addNewAction();
    // Asks whether to delete the selected action, and deletes it when the user agrees.
    void confirmDelete();

    // The menu of the row at `index`; the caller shows it and deletes it.
    QMenu* rowMenu(int index);

    // For tests.
    QList<ActionListRow*> rows() const { return m_rows; }
    ActionEditor* editor() const { return m_editor; }
    QAbstractButton* newActionButton() const { return m_new; }

private:
    void takeNavigationRequest();
    // Shows the selection in the list and the editor, and brings both into view.
    void showSelection();
    // The selected action's row; none while the list is empty.
    ActionListRow* selectedRow() const;
    // Puts the keyboard in the selected action's name, all of it selected.
    void nameNewAction();
    void rebuildList();
    void showEditor();
    void dropEditor();
    void showRowMenu(int index, const QPoint& globalPosition);

    ActionsServices m_services;
    std::optional<QString> m_selectedID;
    QAbstractButton* m_new = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<ActionListRow*> m_rows;
    QVBoxLayout* m_editorColumn = nullptr;
    QPointer<ActionEditor> m_editor;
};

// The Actions pane as the settings window lists it.
class ActionsPage final : public SettingsPage
{
public:
    SettingsPane pane() const override { return SettingsPane::Actions; }
    QString title() const override { return QStringLiteral("Actions"); }
    QString symbol() const override { return QStringLiteral("wand.and.stars"); }
    QString colorHex() const override { return QStringLiteral("9A7CF0"); }
    QStringList keywords() const override;
    QWidget* makeWidget(SettingsContext& context) const override
    {
        return new ActionsPane(ActionsServices::of(context));
    }
};

} // namespace scrivlet
