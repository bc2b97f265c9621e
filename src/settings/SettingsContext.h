#pragma once

#include "app/LoginItem.h"

#include <functional>
#include <optional>

namespace scrivlet {

class AppChooser;
class AppState;
class ApplicationDirectory;
class ConfirmationDialog;
class FixCoordinator;
class GlobalShortcuts;
class SettingsNavigation;
class ShortcutRecording;

// The login item as the General pane reaches it: whether Scrivlet starts at login, and the change
// (none on success, else why not).
struct LoginItemAccess
{
    std::function<bool()> isEnabled = [] { return launchesAtLogin(); };
    std::function<std::optional<LoginItemError>(bool)> setEnabled
        = [](bool enabled) { return setLaunchAtLogin(enabled); };
};

// Everything a settings pane reaches besides its own widgets: the application state with its
// stores, the window's navigation, the fix coordinator's shortcut failures, the desktop's global
// shortcuts (for trial grabs) and applications, the confirmation dialogs and the app chooser (the
// seams of the window's dialogs), the recorders' count,
// the beep and the login item. The window and every pane share one context for the window's life.
struct SettingsContext
{
    AppState& state;
    SettingsNavigation& navigation;
    FixCoordinator& coordinator;
    GlobalShortcuts& shortcuts;
    ApplicationDirectory& applications;
    ConfirmationDialog& confirmations;
    AppChooser& appChooser;
    ShortcutRecording& recording;
    std::function<void()> beep;
    LoginItemAccess loginItem;
};

} // namespace scrivlet
