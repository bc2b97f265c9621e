#pragma once

#include "fix/FixCoordinator.h"

namespace scrivlet {

// The program's coordinator over the real desktop (its text bridge, hot keys, toasts, panels,
// sounds and sleep inhibitor), made on first use.
FixCoordinator& desktopFixCoordinator();

} // namespace scrivlet
