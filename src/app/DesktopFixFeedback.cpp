/*
 * Passes toasts and the settings window straight on to the program's own, and keeps state only for
 * the accessibility question. That question does not block: the alert is built, remembered and
 * shown, and the answer arrives through the callback when the alert finishes. A new alert and one
 * still up come to the front by the same path.
 */
#include "app/DesktopFixFeedback.h"

#include "app/AlertBox.h"
#include "app/WindowManager.h"
#include "shell/AccessibilityTexts.h"
#include "ui/KeyboardHandover.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace scrivlet {

DesktopFixFeedback::DesktopFixFeedback(KeyboardHandover* handover)
    : m_handover(handover)
{ }

void DesktopFixFeedback::showToast(
    const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky)
{
    Toast::show(view, anchor, duration, sticky);
}

void DesktopFixFeedback::hideToast()
{
    Toast::hide();
}

void DesktopFixFeedback::askForAccessibility(std::function<void(bool)> answered)
{
    // A closed alert lingers until its deletion comes round: only one still up is raised.
    if (m_accessibilityAlert && m_accessibilityAlert->isVisible()) {
        bringToFront(*m_accessibilityAlert);
        return;
    }
    const AlertBox made = makeAlertBox({AccessibilityAlert::message(), AccessibilityAlert::informativeText(),
        {AccessibilityAlert::allowButton(), AccessibilityAlert::notNowButton()}});
    QMessageBox* alert = made.box;
    // The box has no parent, so closing it is what frees it; the QPointer then clears itself.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::ApplicationModal);
    // The first button made is the allowing one. Any other way of finishing, such as the second
    // button, answers false.
    QObject::connect(alert, &QMessageBox::finished, alert,
        [alert, allow = made.buttons.first(), answered = std::move(answered)](
            int) { answered(alert->clickedButton() == allow); });
    m_accessibilityAlert = alert;
    alert->show();
    bringToFront(*alert);
}

void DesktopFixFeedback::bringToFront(QMessageBox& alert)
{
    alert.raise();
    if (m_handover)
        m_handover->bring(&alert);
    else
        alert.activateWindow();
}

void DesktopFixFeedback::showSettings(SettingsPane pane)
{
    WindowManager::shared().showSettings(pane);
}

} // namespace scrivlet
