#include "settings/actions/ChoiceButton.h"

#include "ui/KeyboardReach.h"

namespace scrivlet {

ChoiceButton::ChoiceButton(const QString& accessibleName, QSize size, QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    // The window's focus ring marks it; Space and Return pick it.
    makeKeyboardReachable(this);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(accessibleName);
    setCheckable(true);
}

} // namespace scrivlet
