#pragma once

#include "fix/FixFeedback.h"

namespace scrivlet {

// The fix pipeline's feedback on the real desktop: the program's toast, a modal message box for
// the accessibility permission, and the settings window.
class DesktopFixFeedback final : public FixFeedback
{
public:
    void showToast(
        const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky) override;
    void hideToast() override;
    bool askForAccessibility() override;
    void showSettings(SettingsPane pane) override;
};

} // namespace scrivlet
