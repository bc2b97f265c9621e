#pragma once

#include "core/CancelToken.h"

#include <QCoroTask>

#include <chrono>

namespace scrivlet {

enum class PauseOutcome { Elapsed, Cancelled };

// Waits `duration` on the main thread's event loop without blocking it, or less when `token` is
// cancelled first. The waits of the fix pipeline and the polls of the stores are built on it.
QCoro::Task<PauseOutcome> pause(std::chrono::milliseconds duration, CancelToken token);

} // namespace scrivlet
