#pragma once

#include "fix/FixFeedback.h"

#include <QMessageBox>
#include <QPointer>

namespace scrivlet {

class KeyboardHandover;

// The fix pipeline's feedback on the real desktop: the program's toast, a message box for the
// accessibility permission (one at a time, never a nested event loop), and the settings window.
class DesktopFixFeedback final : public FixFeedback
{
public:
    // `handover` gives the alert the keyboard as it opens over the app the shortcut was pressed
    // in, so that the key the user answers it with never reaches that app (none: Qt's own
    // activation).
    explicit DesktopFixFeedback(KeyboardHandover* handover = nullptr);

    void showToast(
        const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky) override;
    void hideToast() override;
    void askForAccessibility(std::function<void(bool)> answered) override;
    void showSettings(SettingsPane pane) override;

private:
    void bringToFront(QMessageBox& alert);

    QPointer<KeyboardHandover> m_handover;
    // The accessibility alert while it is up.
    QPointer<QMessageBox> m_accessibilityAlert;
};

} // namespace scrivlet
