#pragma once

#include "platform/Workspace.h"
#include "platform/linux/DesktopEntryIndex.h"

namespace scrivlet {

// The desktop's windows through the window manager's EWMH properties: _NET_ACTIVE_WINDOW for the
// window in front, _NET_WM_PID for its process, _NET_WM_NAME for its title, and the
// _NET_ACTIVE_WINDOW client message to activate one: another application's as a pager would (the
// user chose it through us), our own as the application asking, with the time of the user's
// request, which is also set as the window's _NET_WM_USER_TIME.
//
// The desktop-entry id of a window is, in this order: _GTK_APPLICATION_ID,
// _KDE_NET_WM_DESKTOP_FILE, the installed entry whose StartupWMClass or file name matches the
// window's WM_CLASS, else the WM_CLASS class itself.
class X11Workspace final : public Workspace
{
public:
    std::optional<RunningApplication> frontApplication() override;
    RunningApplication ownApplication() override;
    bool isOwnWindowInFront() override;
    bool isClosedOwnWindowInFront() override;
    std::optional<QString> windowTitle(std::uint64_t window) override;
    void activate(const RunningApplication& application) override;
    void activateOwnWindow(std::uint64_t window, std::optional<std::uint32_t> userTime) override;
    bool hasKeyboard(std::uint64_t window) override;
    std::optional<QPoint> pointerPosition() override;

    // The application a top-level window belongs to.
    RunningApplication applicationOfWindow(std::uint32_t window);
    // Whether a WM_CLASS is a known terminal emulator's, for those without a desktop entry that
    // says so (xterm's entries are named after Debian, not after its class).
    static bool isTerminalWindowClass(const QString& instance, const QString& windowClass);

private:
    std::optional<std::uint32_t> activeWindow();
    // Sends the _NET_ACTIVE_WINDOW client message to the window manager.
    static void requestActivation(
        std::uint64_t window, std::uint32_t source, std::uint32_t time, std::uint32_t requestorsActiveWindow);

    DesktopEntryIndex m_desktopEntries;
};

} // namespace scrivlet
