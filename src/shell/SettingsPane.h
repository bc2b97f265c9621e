#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace scrivlet {

// The panes of the settings window, in sidebar order: the ids by which any part of the program
// sends the user to one. What each shows is its page (settings/common/SettingsPage.h).
enum class SettingsPane { General, Appearance, Shortcuts, Actions, Memory, Models, Providers, Apps, Privacy };

// Every pane, in sidebar order.
const QList<SettingsPane>& allSettingsPanes();

// "general", "appearance", … as stored and as named in "scrivlet://" links.
QString rawValue(SettingsPane pane);
// None for a string that names no pane.
std::optional<SettingsPane> settingsPaneFromRawValue(const QString& raw);

} // namespace scrivlet
