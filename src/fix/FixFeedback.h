#pragma once

#include "ui/ScreenGeometry.h"
#include "ui/Toast.h"

#include <functional>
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
    // The alert that explains the accessibility permission, shown without waiting for the user:
    // `answered` runs later with true when the user chose to turn it on. While one is up, asking
    // again only raises it (and `answered` of the later ask is never called).
    virtual void askForAccessibility(std::function<void(bool)> answered) = 0;
    virtual void showSettings(SettingsPane pane) = 0;
};

} // namespace scrivlet
