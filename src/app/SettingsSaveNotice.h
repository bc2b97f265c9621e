#pragma once

#include <functional>

namespace scrivlet {

class UserDefaults;
struct ToastView;

// Tells the user when the settings cannot be written (a read-only config folder, a full disk):
// once, with a warning toast that names the file, until a write succeeds again. The settings stay
// in force for this run and every later change tries to write them all again.
void tellWhenSettingsCannotBeSaved(UserDefaults& defaults, std::function<void(const ToastView&)> showToast);

} // namespace scrivlet
