#pragma once

#include <QAccessibleWidget>

namespace scrivlet {

// What screen readers hear of a checkable button that stands for one choice among several (a
// sidebar row, an appearance option): selectable, selected while checked, pressed by its action.
class SelectableButtonAccessible : public QAccessibleWidget
{
public:
    SelectableButtonAccessible(QWidget* button, QAccessible::Role role);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
};

} // namespace scrivlet
