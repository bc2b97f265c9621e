#pragma once

#include "fix/FixFeedback.h"

#include <QMessageBox>
#include <QPointer>

namespace scrivlet {

// The fix pipeline's feedback on the real desktop: the program's toast, a message box for the
// accessibility permission (one at a time, never a nested event loop), and the settings window.
class DesktopFixFeedback final : public FixFeedback
{
public:
    void showToast(
        const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky) override;
    void hideToast() override;
    void askForAccessibility(std::function<void(bool)> answered) override;
    void showSettings(SettingsPane pane) override;

private:
    // The accessibility alert while it is up.
    QPointer<QMessageBox> m_accessibilityAlert;
};

} // namespace scrivlet
