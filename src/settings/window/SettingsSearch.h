#pragma once

#include "shell/SettingsPane.h"

#include <QList>
#include <QString>

namespace scrivlet {

// The panes the settings sidebar lists for a search text: all of them for a text that is empty
// once spaces and tabs are trimmed from its ends; otherwise those whose title, lower-cased, or one
// of whose keywords contains the trimmed, lower-cased text (inner spaces kept as typed), in
// sidebar order.
QList<SettingsPane> visibleSettingsPanes(const QString& search);

// What the sidebar says when nothing matches: the search exactly as typed, in quotes.
QString noSettingsMatchText(const QString& search);

} // namespace scrivlet
