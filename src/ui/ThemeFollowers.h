#pragma once

class QWidget;

namespace scrivlet {

// For windows Qt builds whole, where no `Themed` root can wrap the content (menus, message boxes):
// gives `widget` the whole Qt palette of the theme now and again on every change of the theme, for
// as long as it lives.
void keepThemed(QWidget& widget);

// The same for every tooltip of the program (Qt draws them with one palette of their own, pale
// yellow by default whatever the look). Once at start-up is enough.
void keepToolTipsThemed();

} // namespace scrivlet
