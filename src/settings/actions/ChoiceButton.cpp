#include "settings/actions/ChoiceButton.h"

namespace scrivlet {

ChoiceButton::ChoiceButton(const QString& accessibleName, QSize size, QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(accessibleName);
    setCheckable(true);
}

} // namespace scrivlet
