/*
 * Turns a plain set of facts about a provider into the one state pill to show, or none. The checks
 * run in priority order and the first match returns, so the default provider keeps its pill even
 * when its server is not running.
 */
#include "settings/providers/ProviderBadge.h"

namespace scrivlet {

std::optional<ProviderBadge> providerBadge(const ProviderBadgeFacts& facts)
{
    const ProviderBadge connected {QStringLiteral("Connected"), PillStyle::Green, true};
    if (facts.isDefault)
        return ProviderBadge {QStringLiteral("Default model"), PillStyle::Green, true};
    if (facts.testSucceeded)
        return connected;
    if (!facts.isLocalServer) {
        // An earlier successful test is what lifts a saved key to "Connected".
        if (facts.keySaved)
            return facts.verified ? connected : ProviderBadge {QStringLiteral("Key saved"), PillStyle::Accent, true};
        if (facts.keyRequirement == ProviderDefinition::KeyRequirement::Required)
            return ProviderBadge {QStringLiteral("Not set up"), PillStyle::Gray, false};
        return std::nullopt;
    }
    if (facts.reachable)
        return ProviderBadge {QStringLiteral("Found"), PillStyle::Green, true};
    return ProviderBadge {QStringLiteral("Not running"), PillStyle::Gray, false};
}

} // namespace scrivlet
