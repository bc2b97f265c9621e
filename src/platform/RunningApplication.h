#pragma once

#include <QString>

#include <cstdint>

namespace scrivlet {

// An application as the fix pipeline tells apps apart: by the window the user worked in, its
// process and its desktop-entry id (the Linux counterpart of a bundle identifier).
struct RunningApplication
{
    // The process, 0 when the window does not say (no _NET_WM_PID).
    std::int64_t processId = 0;
    // The name shown to the user (the desktop entry's name in the user's language), or empty.
    QString name;
    // The desktop-entry id ("org.gnome.TextEditor"), or empty when nothing identifies the app.
    QString desktopEntryId;
    // The top-level window (an X window id); activation brings this window back.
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
