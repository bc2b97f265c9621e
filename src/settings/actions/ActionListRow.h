#pragma once

#include "model/WritingAction.h"

#include <QAbstractButton>

namespace scrivlet {

// One action in the Actions pane's list: its tile (faded when the action is off), its name and,
// below, its shortcut or what kind of action it is. The selected row is filled with the accent
// and its texts turn white. The whole row is one button; screen readers get the name and, for the
// selected row, the checked state.
class ActionListRow : public QAbstractButton
{
    Q_OBJECT

public:
    ActionListRow(const WritingAction& action, bool selected, QWidget* parent = nullptr);

    const WritingAction& action() const { return m_action; }
    bool isSelected() const { return isChecked(); }
    // Shows the action as it now stands.
    void setAction(const WritingAction& action, bool selected);

    // "Ctrl+Alt+G" for an action with a shortcut; otherwise "No shortcut" for a built-in action and
    // "Your action" for an own one.
    static QString subtitle(const WritingAction& action);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Selection belongs to the pane: a click asks for it, the pane decides.
    void nextCheckState() override { }
    void paintEvent(QPaintEvent* event) override;

private:
    WritingAction m_action;
};

} // namespace scrivlet
