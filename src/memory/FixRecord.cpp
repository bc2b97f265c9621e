/*
 * Turns one history record into a JSON object and back, and hashes it. Reading goes through small
 * typed helpers that throw the name of the key at fault, so readFixRecord can take field after
 * field and turn a failure into an error value in one place. Writing uses the same keys and
 * matching conversions, so a key or format must change on both sides together.
 */
#include "memory/FixRecord.h"

#include "memory/StoredValues.h"

#include <QHashFunctions>

#include <limits>

namespace scrivlet {
namespace {

using Json = nlohmann::json;

// Thrown by the readers below with the key that failed; caught in readFixRecord.
struct MissingKey
{
    // Points at the string literal the reader was called with, so it stays valid while the
    // exception unwinds.
    const char* key;
};

// The reference points into `object`, which must outlive it.
const Json& member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw MissingKey {key};
    return *found;
}

QString string(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (!value.is_string())
        throw MissingKey {key};
    return QString::fromStdString(value.get_ref<const std::string&>());
}

double number(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    // Integers pass too: a stored 2 reads as 2.0.
    if (!value.is_number())
        throw MissingKey {key};
    return value.get<double>();
}

qint64 integer(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    // The library counts unsigned values as integers, so this test must reject those above the
    // signed maximum: 9223372036854775808 would otherwise turn negative in the conversion. The
    // next test refuses 3.0, which is a floating-point value.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        throw MissingKey {key};
    if (!value.is_number_integer())
        throw MissingKey {key};
    return value.get<qint64>();
}

} // namespace

size_t qHash(const FixRecord& record, size_t seed)
{
    // Takes in the same fields that operator== compares, so equal records hash alike.
    return qHashMulti(seed, record.id, record.date, record.actionID, record.actionName, record.appName,
        record.engineName, record.original, record.result, record.changes, record.seconds, record.replaced);
}

Expected<FixRecord, QString> readFixRecord(const Json& object)
{
    if (!object.is_object())
        return QStringLiteral("not an object");
    try {
        FixRecord record;
        const auto id = uuidFromText(string(object, "id"));
        // Text that is there but does not parse is reported under the same key as missing text.
        if (!id)
            throw MissingKey {"id"};
        record.id = *id;
        const auto date = dateFromStoredSeconds(number(object, "date"));
        if (!date)
            throw MissingKey {"date"};
        record.date = *date;
        record.actionID = string(object, "actionID");
        record.actionName = string(object, "actionName");
        record.appName = string(object, "appName");
        record.engineName = string(object, "engineName");
        record.original = string(object, "original");
        record.result = string(object, "result");
        record.changes = integer(object, "changes");
        record.seconds = number(object, "seconds");
        const Json& replaced = member(object, "replaced");
        if (!replaced.is_boolean())
            throw MissingKey {"replaced"};
        record.replaced = replaced.get<bool>();
        return record;
    } catch (const MissingKey& missing) {
        return QString::fromLatin1(missing.key);
    }
}

Json writeFixRecord(const FixRecord& record)
{
    // A braced list of pairs that each start with a string becomes a JSON object rather than an
    // array.
    return {
        {"id", uuidText(record.id).toStdString()},
        {"date", storedSeconds(record.date)},
        {"actionID", record.actionID.toStdString()},
        {"actionName", record.actionName.toStdString()},
        {"appName", record.appName.toStdString()},
        {"engineName", record.engineName.toStdString()},
        {"original", record.original.toStdString()},
        {"result", record.result.toStdString()},
        {"changes", record.changes},
        {"seconds", record.seconds},
        {"replaced", record.replaced},
    };
}

} // namespace scrivlet
