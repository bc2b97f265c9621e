/*
 * Adds the selected state and a press action to a button's accessible interface. The widget passed
 * in must be a QAbstractButton, as state() and doAction() cast it without a check.
 */
#include "ui/SelectableButtonAccessible.h"

#include <QAbstractButton>

namespace scrivlet {

SelectableButtonAccessible::SelectableButtonAccessible(QWidget* button, QAccessible::Role role)
    : QAccessibleWidget(button, role)
{ }

QAccessible::State SelectableButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = static_cast<QAbstractButton*>(widget())->isChecked();
    return state;
}

QStringList SelectableButtonAccessible::actionNames() const
{
    return {pressAction()};
}

void SelectableButtonAccessible::doAction(const QString& action)
{
    // click() runs the button's usual clicked handlers, and does nothing while the button is
    // disabled.
    if (action == pressAction())
        static_cast<QAbstractButton*>(widget())->click();
}

} // namespace scrivlet
