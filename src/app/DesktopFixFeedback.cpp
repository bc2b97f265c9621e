#include "app/DesktopFixFeedback.h"

#include "app/WindowManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace scrivlet {

QString AccessibilityAlert::message()
{
    return QStringLiteral("Allow Scrivlet to read your selection");
}

QString AccessibilityAlert::informativeText()
{
    // Linux has no per-app permission: the desktop's accessibility bus is on for every app or
    // for none, and apps only join it when they start.
    return QStringLiteral(
        "Linux needs the accessibility switch on before any app can read the text you select and put the fixed "
        "version back. Scrivlet only uses it when you press a shortcut.\n\n"
        "Scrivlet can turn on the desktop’s accessibility switch for you. Apps that were already open must be "
        "restarted before Scrivlet can read them.");
}

QString AccessibilityAlert::allowButton()
{
    return QStringLiteral("Turn On Accessibility");
}

QString AccessibilityAlert::notNowButton()
{
    return QStringLiteral("Not Now");
}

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
