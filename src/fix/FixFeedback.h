#pragma once

#include "ui/ScreenGeometry.h"
#include "ui/Toast.h"

#include <optional>

namespace scrivlet {

enum class SettingsPane;

// What the fix pipeline tells the user outside its panels: toasts, the accessibility alert, and
// the settings window it sends the user to. `DesktopFixFeedback` shows them; tests record them.
class FixFeedback
{
public:
    virtual ~FixFeedback() = default;

    // `duration` in seconds; a sticky toast stays until the next one replaces it.
    virtual void showToast(const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky)
        = 0;
    virtual void hideToast() = 0;
    // The modal alert that explains the accessibility permission. True when the user chose to
    // turn it on.
    virtual bool askForAccessibility() = 0;
    virtual void showSettings(SettingsPane pane) = 0;
};

} // namespace scrivlet
