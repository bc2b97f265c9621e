#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// The panes of the settings window, in sidebar order.
enum class SettingsPane { General, Appearance, Shortcuts, Actions, Memory, Models, Providers, Apps, Privacy };

// Every pane, in sidebar order.
const QList<SettingsPane>& allSettingsPanes();

// "general", "appearance", … as stored and as named in "scrivlet://" links.
QString rawValue(SettingsPane pane);
// None for a string that names no pane.
std::optional<SettingsPane> settingsPaneFromRawValue(const QString& raw);

QString title(SettingsPane pane);
// The symbol of the pane's sidebar tile (a symbol name, see ui/SymbolImage).
QString symbol(SettingsPane pane);
// RRGGBB of the pane's sidebar tile.
QString colorHex(SettingsPane pane);
// The lower-case words the settings search finds the pane by, besides its title.
const QStringList& keywords(SettingsPane pane);

} // namespace scrivlet
