#pragma once

namespace scrivlet {

// Whether the desktop's system tray is a StatusNotifierItem host (KDE, GNOME with its extension),
// which shows our menu through D-Bus and drops any widget in it; else icons are embedded in an
// XEmbed tray, which shows the menu as it is.
bool isStatusNotifierTray();

} // namespace scrivlet
