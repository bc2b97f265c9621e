#pragma once

#include "shell/SettingsNavigation.h"
#include "shell/SettingsPane.h"

#include <QString>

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
    // Show the window of that id ("history", "support", "onboarding", "about"), raised when open.
    virtual void showHistory() = 0;
    virtual void showSupport() = 0;
    virtual void showOnboarding() = 0;
    virtual void showAbout() = 0;
    // Closes the window with that id when it is open (a view closing its own window). Closing the
    // welcome guide so counts it as finished, as its close button does.
    virtual void closeWindow(const QString& id) = 0;
    // Closes the welcome guide when it is open, without counting it as finished: it shows again at
    // the next start.
    virtual void leaveOnboarding() = 0;
};

} // namespace scrivlet
