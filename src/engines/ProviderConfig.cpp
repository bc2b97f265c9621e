#include "engines/ProviderConfig.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <cmath>

namespace scrivlet {
namespace {

// 2001-01-01 00:00:00 UTC, the epoch of the stored dates, in milliseconds since the Unix epoch.
constexpr qint64 referenceDateMilliseconds = 978307200000LL;

QString requiredString(const nlohmann::json& json, const char* key)
{
    return QString::fromStdString(json.at(key).get<std::string>());
}

} // namespace

size_t qHash(const ProviderConfig& config, size_t seed)
{
    return qHashMulti(seed, config.id, config.customName, config.baseURL, config.model);
}

void to_json(nlohmann::json& json, const ProviderConfig& config)
{
    json = nlohmann::json {
        {"id", config.id.toStdString()},
        {"customName", config.customName.toStdString()},
        {"baseURL", config.baseURL.toStdString()},
        {"model", config.model.toStdString()},
    };
    if (config.modelName)
        json["modelName"] = config.modelName->toStdString();
    if (config.lastVerified)
        json["lastVerified"] = double(config.lastVerified->toMSecsSinceEpoch() - referenceDateMilliseconds) / 1000.0;
}

void from_json(const nlohmann::json& json, ProviderConfig& config)
{
    ProviderConfig read;
    read.id = requiredString(json, "id");
    read.customName = requiredString(json, "customName");
    read.baseURL = requiredString(json, "baseURL");
    read.model = requiredString(json, "model");
    if (const auto name = json.find("modelName"); name != json.end() && !name->is_null())
        read.modelName = QString::fromStdString(name->get<std::string>());
    if (const auto date = json.find("lastVerified"); date != json.end() && !date->is_null()) {
        if (!date->is_number())
            throw nlohmann::json::type_error::create(302, "lastVerified is not a number", &json);
        const double seconds = date->get<double>();
        // Beyond some hundred thousand years a date no longer fits the clock's milliseconds.
        if (!std::isfinite(seconds) || std::abs(seconds) > 1e12)
            throw nlohmann::json::type_error::create(302, "lastVerified is not a date", &json);
        read.lastVerified = QDateTime::fromMSecsSinceEpoch(
            referenceDateMilliseconds + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
    }
    config = std::move(read);
}

} // namespace scrivlet
