#pragma once

#include "shell/SettingsPane.h"

class QWidget;

namespace scrivlet {

struct SettingsContext;

// A new view of `pane`, made each time the settings window shows it (fresh view state, scrolled to
// the top); the caller owns it. A pane issue adds its view here with one case.
QWidget* makeSettingsPane(SettingsPane pane, SettingsContext& context);

} // namespace scrivlet
