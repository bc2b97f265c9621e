#pragma once

#include "settings/common/SettingsPage.h"

#include <QList>

namespace scrivlet {

// Every pane's page, in sidebar order: a new pane adds its page here.
const QList<const SettingsPage*>& settingsPages();

// The page of `pane`.
const SettingsPage& settingsPage(SettingsPane pane);

} // namespace scrivlet
