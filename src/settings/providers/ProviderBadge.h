#pragma once

#include "engines/ProviderDefinition.h"
#include "ui/Pill.h"

#include <QString>

#include <optional>

namespace scrivlet {

// The state pill in a provider's detail header.
struct ProviderBadge
{
    QString text;
    PillStyle style = PillStyle::Gray;
    bool dot = false;

    bool operator==(const ProviderBadge&) const = default;
};

// What the header knows of the provider when it draws the pill.
struct ProviderBadgeFacts
{
    bool isDefault = false;
    bool testSucceeded = false; // the last test in this detail succeeded
    bool isLocalServer = false;
    bool keySaved = false;
    bool verified = false; // a test succeeded once (lastVerified)
    ProviderDefinition::KeyRequirement keyRequirement = ProviderDefinition::KeyRequirement::Required;
    bool reachable = false; // a local server that answered
};

// The first row that holds: "Default model"; "Connected" after a test; for a provider on the
// network "Key saved", "Connected" or "Not set up" (none when a key is optional and not saved);
// for a local server "Found" or "Not running".
std::optional<ProviderBadge> providerBadge(const ProviderBadgeFacts& facts);

} // namespace scrivlet
