#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace scrivlet {

// The user's settings for one provider. Blank strings mean "the provider's default".
struct ProviderConfig
{
    QString id;
    // The name of a user-added API; empty for the catalog's providers.
    QString customName;
    QString baseURL;
    QString model;
    // How the chosen model is shown, when a listing named it.
    std::optional<QString> modelName;
    // When a connection test last succeeded.
    std::optional<QDateTime> lastVerified;

    // The settings of a provider the user never changed.
    static ProviderConfig empty(const QString& id) { return {.id = id}; }

    bool operator==(const ProviderConfig&) const = default;
};

size_t qHash(const ProviderConfig& config, size_t seed = 0);

// One JSON object with the keys "id", "customName", "baseURL", "model" (required strings),
// "modelName" and "lastVerified" (left out when none; missing or null read as none). The date is a
// number of seconds since 2001-01-01 00:00:00 UTC. Other keys are ignored on reading; a missing or
// mistyped key throws nlohmann::json::exception.
void to_json(nlohmann::json& json, const ProviderConfig& config);
void from_json(const nlohmann::json& json, ProviderConfig& config);

} // namespace scrivlet
