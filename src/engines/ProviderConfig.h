#pragma once

#include "core/Expected.h"
#include "model/StoredJson.h"

#include <QDateTime>
#include <QString>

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

    // One JSON object with the keys "id", "customName", "baseURL", "model" (required strings),
    // "modelName" and "lastVerified" (left out when none; missing or null read as none). The date
    // is a number of seconds since 2001-01-01 00:00:00 UTC. Other keys are ignored on reading.
    OrderedJson toJson() const;
    static Expected<ProviderConfig, StoredJsonError> fromJson(const OrderedJson& value);
    // The reader for use inside another stored value's reader (throws StoredJsonError).
    static ProviderConfig read(const OrderedJson& value);

    bool operator==(const ProviderConfig&) const = default;
};

size_t qHash(const ProviderConfig& config, size_t seed = 0);

} // namespace scrivlet
