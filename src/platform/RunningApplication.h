#pragma once

#include <QString>

#include <cstdint>

namespace scrivlet {

// A running application, told apart by its desktop-entry id, its process and, for the application
// in front, the window the user worked in.
// The one type for both the list of running applications (ApplicationDirectory) and the front
// application (Workspace).
struct RunningApplication
{
    // The desktop-entry id ("org.gnome.TextEditor"); empty when nothing identifies the app.
    QString desktopEntryId;
    // The name of its desktop entry, in the user's language; empty when it has no entry (the
    // front application then has its window class here).
    QString name;
    // The process; 0 when the window does not say (no _NET_WM_PID).
    qint64 processId = 0;
    // The top-level window (an X window id) the user worked in, which activation brings back;
    // 0 in the list of running applications.
    std::uint64_t window = 0;

    // Whether both describe the same application: the same process when both know it, else the
    // same window.
    bool isSameApplication(const RunningApplication& other) const
    {
        if (processId != 0 && other.processId != 0)
            return processId == other.processId;
        return window == other.window;
    }

    bool operator==(const RunningApplication&) const = default;
};

} // namespace scrivlet
