#include "app/DesktopFixFeedback.h"

#include "app/WindowManager.h"
#include "shell/AccessibilityTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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
    QMessageBox alert;
    alert.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    alert.setWindowTitle(QStringLiteral("Scrivlet"));
    alert.setTextFormat(Qt::PlainText);
    alert.setText(AccessibilityAlert::message());
    alert.setInformativeText(AccessibilityAlert::informativeText());
    QPushButton* allow = alert.addButton(AccessibilityAlert::allowButton(), QMessageBox::AcceptRole);
    alert.addButton(AccessibilityAlert::notNowButton(), QMessageBox::RejectRole);
    alert.setDefaultButton(allow);
    alert.activateWindow();
    alert.exec();
    return alert.clickedButton() == allow;
}

void DesktopFixFeedback::showSettings(SettingsPane pane)
{
    WindowManager::shared().showSettings(pane);
}

} // namespace scrivlet
