/*
 * Reads typed members from a stored JSON object and converts between values and bytes. The
 * required readers fetch through member, check the type, then convert, and failures leave as a
 * thrown StoredJsonError. Parsing and encoding instead report failure as an empty optional.
 */
#include "model/StoredJson.h"

namespace scrivlet {

// Both arguments are kept by reference or pointer, so the JSON value and the type name must
// outlive this object.
StoredJsonObject::StoredJsonObject(const OrderedJson& value, const char* typeName)
    : m_value(value)
    , m_typeName(typeName)
{
    if (!value.is_object())
        throw StoredJsonError {QStringLiteral("Expected an object for %1.").arg(QLatin1String(typeName))};
}

void StoredJsonObject::fail(const char* key, const char* expected) const
{
    // Looking the key up again separates a missing member from one of the wrong type.
    if (!m_value.contains(key)) {
        throw StoredJsonError {
            QStringLiteral("No value for the key “%1” of %2.").arg(QLatin1String(key), QLatin1String(m_typeName))};
    }
    throw StoredJsonError {QStringLiteral("Expected %1 for the key “%2” of %3.")
                               .arg(QLatin1String(expected), QLatin1String(key), QLatin1String(m_typeName))};
}

const OrderedJson& StoredJsonObject::member(const char* key) const
{
    const auto found = m_value.find(key);
    if (found == m_value.end())
        fail(key, "a value");
    return *found;
}

QString StoredJsonObject::string(const char* key) const
{
    const OrderedJson& value = member(key);
    if (!value.is_string())
        fail(key, "a string");
    return QString::fromStdString(value.get<std::string>());
}

bool StoredJsonObject::boolean(const char* key) const
{
    const OrderedJson& value = member(key);
    if (!value.is_boolean())
        fail(key, "a boolean");
    return value.get<bool>();
}

double StoredJsonObject::number(const char* key) const
{
    const OrderedJson& value = member(key);
    if (!value.is_number())
        fail(key, "a number");
    return value.get<double>();
}

std::uint32_t StoredJsonObject::unsigned32(const char* key) const
{
    const OrderedJson& value = member(key);
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX)
        return std::uint32_t(value.get<std::uint64_t>());
    // Covers whole numbers held as signed, such as those set from an int in code. An unsigned
    // 5000000000 also gets here and fails the upper bound.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= UINT32_MAX)
        return std::uint32_t(value.get<std::int64_t>());
    fail(key, "a whole number from 0 to 4294967295");
}

const OrderedJson* StoredJsonObject::optionalMember(const char* key) const
{
    const auto found = m_value.find(key);
    if (found == m_value.end() || found->is_null())
        return nullptr;
    // Points into the wrapped JSON value, so it is valid only while that value lives unchanged.
    return &*found;
}

std::optional<QString> StoredJsonObject::optionalString(const char* key) const
{
    // Only absence or null gives none; a present member of another type still throws in string.
    if (!optionalMember(key))
        return std::nullopt;
    return string(key);
}

std::optional<OrderedJson> parseStoredJson(const QByteArray& bytes)
{
    // The last argument turns exceptions off, so bad input comes back as a discarded value.
    OrderedJson value = OrderedJson::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<QByteArray> encodeStoredJson(const OrderedJson& value)
{
    // dump throws when a string in the value is not valid UTF-8.
    try {
        return QByteArray::fromStdString(value.dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace scrivlet
