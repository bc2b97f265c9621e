#pragma once

class QWindow;

namespace scrivlet {

// Whether a window of ours is listed in the desktop's taskbar. (A taskbar entry without a window
// does not exist on X11: the program's presence there is that of its windows.) Main thread only.
class TaskbarPresence
{
public:
    virtual ~TaskbarPresence() = default;

    // Lists `window` in the taskbar, or keeps it out; before it is shown or while it is open.
    virtual void setListed(QWindow& window, bool listed) = 0;

    // The desktop's (the EWMH state _NET_WM_STATE_SKIP_TASKBAR); nothing off X11.
    static TaskbarPresence& system();
};

} // namespace scrivlet
