#pragma once

#include <functional>

class QObject;

namespace scrivlet {

// Runs `handler` on the main thread's event loop when the process is asked to end (SIGTERM,
// SIGINT, SIGHUP), instead of dying on the spot, so the program can end the way Quit does.
// Call once, from the main thread, after the application object exists.
void handleTerminationSignals(QObject* context, std::function<void()> handler);

} // namespace scrivlet
