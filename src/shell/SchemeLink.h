#pragma once

#include "shell/SettingsPane.h"

#include <QString>

#include <optional>

namespace scrivlet {

// Where a "scrivlet:" link sends the user.
struct SchemeLink
{
    enum class Target { History, Welcome, Support, Fix, Settings };

    Target target = Target::Settings;
    // The pane, for Settings.
    SettingsPane pane = SettingsPane::General;

    bool operator==(const SchemeLink&) const = default;
};

// Reads a link as written: none unless its scheme is exactly "scrivlet". The host is compared as
// written (case and percent-encoding kept) with "history", "welcome", "support" and "fix"; any
// other host, or none, opens the settings on the pane named by the first path segment, General
// when that names no pane.
std::optional<SchemeLink> parseSchemeLink(const QString& link);

} // namespace scrivlet
