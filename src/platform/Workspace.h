#pragma once

#include "platform/RunningApplication.h"

#include <QPoint>
#include <QString>

#include <cstdint>

#include <optional>

namespace scrivlet {

// The windows of the desktop as the fix pipeline sees them: which application is in front, which
// window it works in, and bringing one back to the front.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // The application of the active window; none when no window is active.
    virtual std::optional<RunningApplication> frontApplication() = 0;
    // This program, as a RunningApplication (its process, name and desktop-entry id; no window).
    virtual RunningApplication ownApplication() = 0;
    // Whether the active window is one of this program's own.
    virtual bool isOwnWindowInFront() = 0;
    // Whether it is one of this program's own that is shown no longer: it just closed, and the
    // window manager has yet to give the keyboard to another.
    virtual bool isClosedOwnWindowInFront() = 0;
    // The title of a top-level window; none when it has none or is gone.
    virtual std::optional<QString> windowTitle(std::uint64_t window) = 0;
    // Asks the window manager to activate the application's window. The answer comes later, if
    // at all: watch `frontApplication`.
    virtual void activate(const RunningApplication& application) = 0;
    // Asks the window manager to give one of this program's own top-level windows, shown just now,
    // the keyboard, as the user asked for it at `userTime` (a global shortcut's press, on the
    // display server's clock; none when not known). Window managers that keep windows from taking
    // the keyboard from the one the user works in judge the request by that time. The answer
    // comes later, if at all: watch `hasKeyboard`.
    virtual void activateOwnWindow(std::uint64_t window, std::optional<std::uint32_t> userTime) = 0;
    // Whether the display server's keyboard focus is on the top-level window now.
    virtual bool hasKeyboard(std::uint64_t window) = 0;
    // The mouse pointer, in global screen coordinates (origin top left, y downwards); none when
    // the display server does not tell (the pointer on another of its screens, no answer).
    virtual std::optional<QPoint> pointerPosition() = 0;
};

} // namespace scrivlet
