#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QWindow;

namespace scrivlet {

// The desktop's launch feedback (a busy pointer, a "starting" taskbar entry) of a start whose
// request the running copy took over: the window that answers it carries the launch's id, so the
// window manager lets it take the focus the launch asked for, and the feedback ends. Main thread
// only.
class StartupNotification
{
public:
    virtual ~StartupNotification() = default;

    // Ends the launch `startupId` (nothing for an empty id); `window`, when given, is the window
    // that answers it.
    virtual void complete(const QString& startupId, QWindow* window) = 0;

    // The desktop's (X11 startup notification).
    static StartupNotification& system();
};

// The startup-notification "remove" message of a launch, the id quoted as the protocol asks, cut
// into the 20-byte pieces of the client messages that carry it (the last one ends in zeros).
QList<QByteArray> startupRemoveMessage(const QString& startupId);

} // namespace scrivlet
