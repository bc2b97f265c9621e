#pragma once

#include "settings/actions/ActionEditor.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace scrivlet {

class ActionListRow;
struct SettingsContext;
struct WritingAction;

// The Actions pane: every writing action in the user's order, and beside the list the editor of
// the selected one. It keeps only the selection: an id, which falls back to the first action when
// nothing was chosen or the chosen action is gone. A request for an action in the navigation
// (`actionID`) is taken once, when the pane is made and whenever it is set, and then cleared.
class ActionsPane : public QWidget
{
    Q_OBJECT

public:
    explicit ActionsPane(SettingsContext& context, QWidget* parent = nullptr);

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
    void rebuildList();
    void showEditor();
    void dropEditor();
    void showRowMenu(int index, const QPoint& globalPosition);

    SettingsContext& m_context;
    std::optional<QString> m_selectedID;
    QAbstractButton* m_new = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<ActionListRow*> m_rows;
    QVBoxLayout* m_editorColumn = nullptr;
    QPointer<ActionEditor> m_editor;
};

} // namespace scrivlet
