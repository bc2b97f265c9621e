/*
 * Converts a provider's settings to and from their stored JSON and hashes them. read() does the
 * checking and throws on a bad value; fromJson() wraps it for callers that want an Expected
 * instead.
 */
#include "engines/ProviderConfig.h"

#include <QHashFunctions>

#include <cmath>

namespace scrivlet {
namespace {

// 2001-01-01 00:00:00 UTC, the epoch of the stored dates, in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMilliseconds = 978307200000LL;
// Beyond some hundred thousand years a date no longer fits the clock's milliseconds.
constexpr double latestStoredSeconds = 1e12;

} // namespace

size_t qHash(const ProviderConfig& config, size_t seed)
{
    // `modelName` and `lastVerified` are left out: configs that differ only there share a hash,
    // and operator== still tells them apart.
    return qHashMulti(seed, config.id, config.customName, config.baseURL, config.model);
}

OrderedJson ProviderConfig::toJson() const
{
    OrderedJson value {
        {"id", id.toStdString()},
        {"customName", customName.toStdString()},
        {"baseURL", baseURL.toStdString()},
        {"model", model.toStdString()},
    };
    if (modelName)
        value["modelName"] = modelName->toStdString();
    // A moment 1500 ms after the reference date is stored as 1.5; earlier dates come out negative.
    if (lastVerified)
        value["lastVerified"] = double(lastVerified->toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0;
    return value;
}

ProviderConfig ProviderConfig::read(const OrderedJson& value)
{
    const StoredJsonObject object(value, "ProviderConfig");
    ProviderConfig config {
        .id = object.string("id"),
        .customName = object.string("customName"),
        .baseURL = object.string("baseURL"),
        .model = object.string("model"),
        .modelName = object.optionalString("modelName"),
    };
    if (object.optionalMember("lastVerified")) {
        const double seconds = object.number("lastVerified");
        // Checked before the conversion, since llround has no usable result for infinite or huge
        // values. At the limit, 1e12 seconds become 1e15 milliseconds, which a qint64 holds
        // easily.
        if (!std::isfinite(seconds) || std::abs(seconds) > latestStoredSeconds)
            throw StoredJsonError {QStringLiteral("Expected a date for the key “lastVerified” of ProviderConfig.")};
        config.lastVerified = QDateTime::fromMSecsSinceEpoch(
            referenceDateMilliseconds + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
    }
    return config;
}

Expected<ProviderConfig, StoredJsonError> ProviderConfig::fromJson(const OrderedJson& value)
{
    return readStoredJson<ProviderConfig>([&] { return read(value); });
}

} // namespace scrivlet
