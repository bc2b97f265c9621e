#include "model/ErrorBody.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace scrivlet {

namespace {

constexpr qsizetype rawTextLimit = 300;

std::optional<QString> stringMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get_ref<const std::string&>());
}

std::optional<QString> nestedErrorMessage(const nlohmann::json& object)
{
    const auto error = object.find("error");
    if (error == object.end() || !error->is_object())
        return std::nullopt;
    return stringMember(*error, "message");
}

std::optional<QString> messageInJson(const nlohmann::json& body)
{
    if (body.is_object()) {
        if (auto message = nestedErrorMessage(body))
            return message;
        for (const char* name : {"error", "message", "detail"}) {
            if (auto message = stringMember(body, name))
                return message;
        }
        return std::nullopt;
    }
    const auto isObject = [](const nlohmann::json& element) { return element.is_object(); };
    if (body.is_array() && !body.empty() && std::all_of(body.begin(), body.end(), isObject))
        return nestedErrorMessage(body.front());
    return std::nullopt;
}

} // namespace

QString errorMessage(QByteArrayView body)
{
    const auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!json.is_discarded()) {
        if (auto message = messageInJson(json))
            return *message;
    }
    return QString::fromUtf8(body.first(std::min(body.size(), rawTextLimit))).trimmed();
}

} // namespace scrivlet
