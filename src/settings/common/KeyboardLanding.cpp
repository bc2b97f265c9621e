#include "settings/common/KeyboardLanding.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace scrivlet {

void landKeyboardOn(QWidget* control, Qt::FocusReason reason)
{
    const QPointer<QWidget> target(control);
    QTimer::singleShot(0, control, [target, reason] {
        if (!target)
            return;
        // A control just added to a shown pane shows on a turn of its own; one hidden on purpose
        // stays hidden.
        if (!(target->isHidden() && target->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            target->show();
        target->setFocus(reason);
        if (auto* field = qobject_cast<QLineEdit*>(target.data()))
            field->selectAll();
    });
}

} // namespace scrivlet
