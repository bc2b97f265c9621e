#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace scrivlet {

// Reading the JSON of the wire, where any member may be missing or of another type. Each takes a
// possibly absent value, so that lookups chain: jsonString(jsonMember(&event, "delta"), "text").

// The member `name` of `value` when `value` is an object that has it.
inline const nlohmann::json* jsonMember(const nlohmann::json* value, const char* name)
{
    if (!value || !value->is_object())
        return nullptr;
    const auto found = value->find(name);
    return found == value->end() ? nullptr : &*found;
}

// The member when it is a string.
inline std::optional<QString> jsonString(const nlohmann::json* value, const char* name)
{
    const nlohmann::json* member = jsonMember(value, name);
    if (!member || !member->is_string())
        return std::nullopt;
    return QString::fromStdString(member->get_ref<const std::string&>());
}

// The member when it is a whole number that fits an int (a larger one is no such number, not
// the number its low bits make).
inline std::optional<int> jsonInt(const nlohmann::json* value, const char* name)
{
    const nlohmann::json* member = jsonMember(value, name);
    if (!member || !member->is_number_integer())
        return std::nullopt;
    if (member->is_number_unsigned()) {
        const auto number = member->get<std::uint64_t>();
        return number <= std::uint64_t(std::numeric_limits<int>::max()) ? std::optional(int(number)) : std::nullopt;
    }
    const auto number = member->get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

// Whether the member is the string `expected`.
inline bool jsonStringIs(const nlohmann::json* value, const char* name, std::string_view expected)
{
    const nlohmann::json* member = jsonMember(value, name);
    return member && member->is_string() && member->get_ref<const std::string&>() == expected;
}

// Whether `value` is an array whose elements are all objects.
inline bool isObjectArray(const nlohmann::json& value)
{
    return value.is_array()
        && std::all_of(value.begin(), value.end(), [](const nlohmann::json& element) { return element.is_object(); });
}

// The member when it is an array of objects (possibly empty).
inline const nlohmann::json* jsonObjectArray(const nlohmann::json* value, const char* name)
{
    const nlohmann::json* member = jsonMember(value, name);
    return member && isObjectArray(*member) ? member : nullptr;
}

} // namespace scrivlet
