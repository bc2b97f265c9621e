/*
 * Shows an alert without waiting and later reports the position of the pressed button in the box's
 * button list.
 */
#include "app/MessageBoxAlerts.h"

#include "app/AlertBox.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace scrivlet {

void MessageBoxAlerts::present(const ShellAlert& alert, std::function<void(int)> answered)
{
    const AlertBox made = makeAlertBox(alert);
    QMessageBox* box = made.box;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(
        box, &QMessageBox::finished, box, [box, buttons = made.buttons, answered = std::move(answered)](int) {
            // indexOf gives -1 when the box closed without a listed button; that becomes
            // closedWithoutAnswer.
            const int index = int(buttons.indexOf(box->clickedButton()));
            answered(index < 0 ? AlertPresenter::closedWithoutAnswer : index);
        });
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace scrivlet
