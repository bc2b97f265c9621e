#include "app/DesktopFixFeedback.h"

#include "app/AlertBox.h"
#include "app/WindowManager.h"
#include "shell/AccessibilityTexts.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <memory>

namespace scrivlet {

void DesktopFixFeedback::showToast(
    const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky)
{
    Toast::show(view, anchor, duration, sticky);
}

void DesktopFixFeedback::hideToast()
{
    Toast::hide();
}

bool DesktopFixFeedback::askForAccessibility()
{
    const AlertBox made = makeAlertBox({AccessibilityAlert::message(), AccessibilityAlert::informativeText(),
        {AccessibilityAlert::allowButton(), AccessibilityAlert::notNowButton()}});
    const std::unique_ptr<QMessageBox> alert(made.box);
    alert->activateWindow();
    alert->exec();
    return alert->clickedButton() == made.buttons.first();
}

void DesktopFixFeedback::showSettings(SettingsPane pane)
{
    WindowManager::shared().showSettings(pane);
}

} // namespace scrivlet
