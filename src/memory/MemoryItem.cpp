/*
 * Turns one stored JSON object into a memory and back, and hashes memories. Reading goes value by
 * value: a lookup treats absent and null alike, a type check comes before each conversion, and the
 * first wrong value ends the read with an error naming its key. Writing produces the same keys,
 * leaving out optional values that are not set.
 */
#include "memory/MemoryItem.h"

#include "memory/StoredValues.h"

#include <QHashFunctions>

#include <limits>

namespace scrivlet {
namespace {

using Json = nlohmann::json;

// The value under `key`, or null when the key is absent or holds null: both mean "use the default".
const Json* presentValue(const Json& object, const char* key)
{
    // The pointer returned points into `object`, so it holds only while that object lives
    // unchanged.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

QString textOf(const Json& value)
{
    // `get_ref` throws when the value is not a string, so callers check `is_string()` first.
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QDateTime> dateOf(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    return dateFromStoredSeconds(value.get<double>());
}

// An integer that fits a signed 64-bit number; 5.0 is not one.
std::optional<qint64> integerOf(const Json& value)
{
    // The unsigned case comes first because `is_number_integer()` is also true for unsigned
    // numbers. Taken there, 9223372036854775808, one past the signed maximum, would come out
    // negative; here it gives no value.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

MemoryItemReadError wrong(const char* key)
{
    return {QString::fromLatin1(key)};
}

} // namespace

size_t qHash(const MemoryItem& item, size_t seed)
{
    // Each optional goes in as a presence flag plus a value, so an absent app name and an empty
    // one feed the hash differently, as `==` tells them apart.
    return qHashMulti(seed, item.id, item.text, int(item.kind), item.appName.has_value(),
        item.appName.value_or(QString()), item.isPinned, item.created, item.uses, item.lastUsed.has_value(),
        item.lastUsed.value_or(QDateTime()));
}

QString MemoryItemReadError::message() const
{
    if (key.isEmpty())
        return QStringLiteral("A memory is not a JSON object.");
    return QStringLiteral("A memory has an unreadable “%1” value.").arg(key);
}

Expected<MemoryItem, MemoryItemReadError> readMemoryItem(const Json& object, const QDateTime& now)
{
    // Without this check, lookups in an array or number would find nothing and the error would
    // blame "text".
    if (!object.is_object())
        return MemoryItemReadError {};
    MemoryItem item;

    if (const Json* id = presentValue(object, "id")) {
        const auto parsed = id->is_string() ? uuidFromText(textOf(*id)) : std::nullopt;
        if (!parsed)
            return wrong("id");
        item.id = *parsed;
    } else {
        // The new id is random, so reading the same object without an id twice gives two memories
        // that differ.
        item.id = QUuid::createUuid();
    }

    const Json* text = presentValue(object, "text");
    // An empty string passes; only a missing, null or non-string text is refused.
    if (!text || !text->is_string())
        return wrong("text");
    item.text = textOf(*text);

    if (const Json* kind = presentValue(object, "kind")) {
        const auto named = kind->is_string() ? memoryKindNamed(textOf(*kind)) : std::nullopt;
        if (!named)
            return wrong("kind");
        item.kind = *named;
    }

    if (const Json* appName = presentValue(object, "appName")) {
        if (!appName->is_string())
            return wrong("appName");
        item.appName = textOf(*appName);
    }

    if (const Json* isPinned = presentValue(object, "isPinned")) {
        if (!isPinned->is_boolean())
            return wrong("isPinned");
        item.isPinned = isPinned->get<bool>();
    }

    // Set before the lookup, so an absent or null "created" leaves `now` in place.
    item.created = now;
    if (const Json* created = presentValue(object, "created")) {
        const auto date = dateOf(*created);
        if (!date)
            return wrong("created");
        item.created = *date;
    }

    if (const Json* uses = presentValue(object, "uses")) {
        const auto count = integerOf(*uses);
        if (!count)
            return wrong("uses");
        item.uses = *count;
    }

    if (const Json* lastUsed = presentValue(object, "lastUsed")) {
        // An empty result here means the value was present but unreadable, since an absent one
        // never enters this block.
        item.lastUsed = dateOf(*lastUsed);
        if (!item.lastUsed)
            return wrong("lastUsed");
    }
    return item;
}

Json writeMemoryItem(const MemoryItem& item)
{
    Json object = {
        {"id", uuidText(item.id).toStdString()},
        {"text", item.text.toStdString()},
        {"kind", memoryKindName(item.kind).toStdString()},
        {"isPinned", item.isPinned},
        {"created", storedSeconds(item.created)},
        {"uses", item.uses},
    };
    // An unset optional is left out instead of written as null; the reader takes both the same
    // way.
    if (item.appName)
        object["appName"] = item.appName->toStdString();
    if (item.lastUsed)
        object["lastUsed"] = storedSeconds(*item.lastUsed);
    return object;
}

} // namespace scrivlet
