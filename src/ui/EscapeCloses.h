#pragma once

#include <functional>

class QWidget;

namespace scrivlet {

// Runs `close` when an Escape reaches `view`'s window unused: a pop-up list that closes on it, a
// shortcut recorder or a field that takes Escape itself keeps it, so one Escape never does two
// things. Lives as long as `view`.
void closeOnEscape(QWidget* view, std::function<void()> close);

} // namespace scrivlet
