#pragma once

#include <functional>

class QObject;

namespace scrivlet {

// Runs `handler` on the main thread's event loop when the process is asked to end (SIGTERM,
// SIGINT, SIGHUP), instead of dying on the spot, so the program can end the way Quit does. A main
// thread that has not ended the program within a second (busy reading a large file, say) is not
// waited for: the process ends then. Call once, from the main thread, after the application
// object exists.
void handleTerminationSignals(QObject* context, std::function<void()> handler);

} // namespace scrivlet
