#pragma once

#include "core/Expected.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace scrivlet {

// Stored JSON keeps its members in the order they were written, so a stored value reads like the
// type it holds.
using OrderedJson = nlohmann::ordered_json;

// Why a stored JSON value could not be read. Never shown to the user: an unreadable stored value
// falls back to its built-in default.
struct StoredJsonError
{
    QString description;

    bool operator==(const StoredJsonError&) const = default;
};

// Strict reading of one stored JSON object: a required member that is missing or of another type
// fails the whole value; there are no defaults. Members it is not asked about are ignored.
//
//     StoredJsonObject object(json, "KeyCombo");   // throws unless json is an object
//     combo.keyLabel = object.string("keyLabel");
//
// The readers throw StoredJsonError; `readStoredJson` turns that into an Expected at the edge.
class StoredJsonObject
{
public:
    StoredJsonObject(const OrderedJson& value, const char* typeName);

    QString string(const char* key) const;
    bool boolean(const char* key) const;
    // Any JSON number, whole or not.
    double number(const char* key) const;
    // A whole JSON number from 0 to 2³² − 1; 5.0 is not one.
    std::uint32_t unsigned32(const char* key) const;
    // The member itself, required to be present.
    const OrderedJson& member(const char* key) const;
    // A member that may be missing or JSON null (both mean absent).
    const OrderedJson* optionalMember(const char* key) const;
    std::optional<QString> optionalString(const char* key) const;

    const OrderedJson& json() const { return m_value; }

private:
    [[noreturn]] void fail(const char* key, const char* expected) const;

    const OrderedJson& m_value;
    const char* m_typeName;
};

// Runs a reader that may throw StoredJsonError and hands its result, or the error, back.
template <typename Value, typename Reader> Expected<Value, StoredJsonError> readStoredJson(Reader&& reader)
{
    try {
        return reader();
    } catch (const StoredJsonError& error) {
        return error;
    }
}

// Parses stored bytes; none when they are not JSON (invalid UTF-8 included).
std::optional<OrderedJson> parseStoredJson(const QByteArray& bytes);

// The UTF-8 bytes of a value; none when it cannot be encoded.
std::optional<QByteArray> encodeStoredJson(const OrderedJson& value);

} // namespace scrivlet
