#pragma once

class QWidget;

namespace scrivlet {

// For windows Qt builds whole, where no `Themed` root can wrap the content (menus, message boxes):
// gives `widget` the whole Qt palette of the theme now and again on every change of the theme, for
// as long as it lives.
void keepThemed(QWidget& widget);

// The same for the whole program: the application's palette, which every window Qt opens by itself
// takes (combo-box lists, context menus, dialogs), and the tooltips' palette of their own (pale
// yellow by default whatever the look); and the program's style (`ThemedStyle`: scroll bars and
// sliders drawn in the theme). Once at start-up is enough.
void keepApplicationThemed();

} // namespace scrivlet
