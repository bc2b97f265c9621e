#pragma once

#include "shell/SettingsNavigation.h"
#include "shell/SettingsPane.h"

#include <optional>

namespace scrivlet {

// What views and services below the composition root need of the program's windows: they open a
// window through this, and the window manager of app/ answers. Main thread only.
class WindowOpener
{
public:
    virtual ~WindowOpener() = default;

    // The settings window's place, shared with its views.
    virtual SettingsNavigation& navigation() = 0;

    // Switches to `pane` when one is given, then shows the settings window (raised when open).
    virtual void showSettings(std::optional<SettingsPane> pane = std::nullopt) = 0;
};

} // namespace scrivlet
