#pragma once

#include "shell/Autostart.h"

#include <functional>
#include <optional>

namespace scrivlet {

class AppChooser;
class AppState;
class Clipboard;
class ApplicationDirectory;
class ConfirmationDialog;
class DesktopOpener;
class FixCoordinator;
class GlobalShortcuts;
class SettingsNavigation;
class WindowOpener;

// The autostart entry as the General pane reaches it: whether Scrivlet starts at login, and the change
// (none on success, else why not).
struct AutostartAccess
{
    std::function<bool()> isEnabled = [] { return launchesAtLogin(); };
    std::function<std::optional<AutostartError>(bool)> setEnabled
        = [](bool enabled) { return setLaunchAtLogin(enabled); };
};

// Everything the settings window and its panes reach besides their own widgets: the application
// state with its stores (and the recorders' count), the window's navigation, the program's windows,
// the fix coordinator's shortcut failures, the desktop's global shortcuts (for trial grabs) and
// applications, the confirmation dialogs and the app chooser (the seams of the window's dialogs),
// the beep, the autostart entry, the desktop's opener of links and folders, and the clipboard. The
// window holds one for its life; each page picks from it the few stores and services its pane
// works with (the pane's own services struct).
struct SettingsContext
{
    AppState& state;
    // The settings window's navigation (the same as windows.navigation()).
    SettingsNavigation& navigation;
    WindowOpener& windows;
    FixCoordinator& coordinator;
    GlobalShortcuts& shortcuts;
    ApplicationDirectory& applications;
    ConfirmationDialog& confirmations;
    AppChooser& appChooser;
    std::function<void()> beep;
    AutostartAccess autostart;
    // Where links and the models folder are opened; null: the desktop's own.
    DesktopOpener* opener = nullptr;

    // Where copied texts go; null: the desktop's clipboard.
    Clipboard* clipboard = nullptr;

    DesktopOpener& desktopOpener() const;
    Clipboard& desktopClipboard() const;
};

} // namespace scrivlet
