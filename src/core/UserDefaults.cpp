/*
 * Keeps typed settings in one JSON object in memory and mirrors it to a file. load() fills the
 * object once and checks the shape of each entry, so the getters can read through valueOf()
 * without checking again. Setters wrap a value with its type name and pass it to store(), which
 * skips an unchanged entry or else has scheduleSave() plan a write, then emits changed(). The
 * write itself is flush(), normally run by a queued call. Stores find one another through one
 * shared list.
 */
#include "core/UserDefaults.h"

#include "core/AtomicFile.h"
#include "core/ProductFolders.h"
#include "core/StoredFile.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace scrivlet {
namespace {

using Json = nlohmann::json;

// Far above any real settings file; a larger one is set aside rather than read into memory.
constexpr qint64 largestFileSize = 128LL << 20;

// Every store of this process, so that one opening a file first writes what another has pending
// for it. Main thread only, like the stores.
QList<UserDefaults*>& openStores()
{
    static QList<UserDefaults*> stores;
    return stores;
}

// The index in this list is the number of the type in UserDefaults::Type, so both must keep the
// same order: Type::Date is 4 and gives "date". These words are also what the file holds, so
// renaming one makes load() reject files that use the old word.
constexpr std::array typeNames {
    "bool", "integer", "double", "string", "date", "data", "stringList", "stringDictionary"};

const char* nameOf(UserDefaults::Type type)
{
    return typeNames[size_t(type)];
}

std::optional<UserDefaults::Type> typeNamed(const std::string& name)
{
    for (size_t index = 0; index < typeNames.size(); ++index) {
        if (name == typeNames[index])
            return UserDefaults::Type(index);
    }
    return std::nullopt;
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// Checks the JSON kind only. A date or data text that does not decode still passes here and its
// getter answers none, so one such value does not cost the user the whole file. A double may be
// written as 5 as well as 5.0.
bool isWellFormed(UserDefaults::Type type, const Json& value)
{
    switch (type) {
    case UserDefaults::Type::Bool:
        return value.is_boolean();
    case UserDefaults::Type::Integer:
        return value.is_number_integer();
    case UserDefaults::Type::Double:
        return value.is_number();
    case UserDefaults::Type::String:
    case UserDefaults::Type::Date:
    case UserDefaults::Type::Data:
        return value.is_string();
    case UserDefaults::Type::StringList:
        return value.is_array()
            && std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_string(); });
    case UserDefaults::Type::StringDictionary:
        return value.is_object()
            && std::all_of(value.begin(), value.end(), [](const Json& item) { return item.is_string(); });
    }
    return false;
}

// Dates keep milliseconds in UTC so that a stored date reads back equal.
QString dateText(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    // What another store has pending must reach the file before load() reads it, or this store
    // would start from old values. Paths are compared as text.
    for (UserDefaults* other : std::as_const(openStores())) {
        if (other->m_filePath == m_filePath)
            other->flush();
    }
    openStores().append(this);
    load();
}

UserDefaults::~UserDefaults()
{
    // Must come before leaving the list and while m_values still exists.
    flush();
    openStores().removeOne(this);
}

UserDefaults& UserDefaults::standard()
{
    // Never deleted, so its destructor does not run at exit; what is pending then is written
    // through aboutToQuit.
    static UserDefaults* instance = new UserDefaults(ProductFolders::configFolder() + QStringLiteral("/defaults.json"));
    return *instance;
}

void UserDefaults::load()
{
    removeStaleTemporaryFiles(m_filePath);
    const StoredFileContents contents = readStoredFile(m_filePath, largestFileSize);
    if (contents.kind == StoredFileContents::Kind::Missing)
        return;
    bool readable = contents.kind == StoredFileContents::Kind::Read;
    Json parsed;
    if (readable) {
        // The last argument turns off exceptions: text that is not JSON gives a discarded value,
        // which is not an object, so `readable` becomes false.
        parsed = Json::parse(contents.bytes.cbegin(), contents.bytes.cend(), nullptr, false);
        readable = parsed.is_object();
        // One bad entry, or one unknown type name, makes the whole file unreadable. In return
        // valueOf() and type() may use both members of an entry unchecked, where a missing one
        // would be undefined behaviour.
        for (auto entry = parsed.begin(); readable && entry != parsed.end(); ++entry) {
            const Json& item = entry.value();
            const auto type = item.is_object() && item.contains("type") && item["type"].is_string()
                ? typeNamed(item["type"].get<std::string>())
                : std::nullopt;
            readable = type && item.contains("value") && isWellFormed(*type, item["value"]);
        }
    }
    if (readable) {
        m_values = std::move(parsed);
        return;
    }
    // Keep what cannot be read for the user (or a later version) to recover; start empty.
    m_setAsidePath = setUnreadableFileAside(m_filePath, QDateTime::currentDateTimeUtc());
}

void UserDefaults::scheduleSave()
{
    m_savePending = true;
    // A unique connection, since this runs for each change and would otherwise add another flush
    // at quit every time.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &UserDefaults::flush, Qt::UniqueConnection);
    if (m_saveScheduled)
        return;
    // Stays set until the queued call runs, even when flush() is called before it. A change made
    // after such a flush in the same turn is thus still written by that call; without one, the
    // call finds nothing pending.
    m_saveScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_saveScheduled = false;
            flush();
        },
        Qt::QueuedConnection);
}

void UserDefaults::flush()
{
    if (!m_savePending)
        return;
    m_savePending = false;
    // A failed write keeps the values in force for this run; the next change writes them all again.
    const std::optional<FileWriteError> failure
        = writeFileAtomically(m_filePath, QByteArray::fromStdString(m_values.dump(2)), 0600);
    if (!failure) {
        m_saveFailing = false;
        return;
    }
    // exchange() gives the old state, so only the first failure in a row emits the signal.
    if (!std::exchange(m_saveFailing, true))
        emit saveFailed(failure->message);
}

const Json* UserDefaults::valueOf(const QString& key, Type type) const
{
    const auto entry = m_values.find(utf8(key));
    if (entry == m_values.end() || (*entry)["type"] != nameOf(type))
        return nullptr;
    return &(*entry)["value"];
}

void UserDefaults::store(const QString& key, Type type, Json value)
{
    store(key, Json {{"type", nameOf(type)}, {"value", std::move(value)}});
}

// Skipping the write takes an equal type name as well as an equal value: the integer 5 and the
// double 5.0 compare equal as JSON numbers, but "integer" and "double" differ, so the entry is
// replaced. The signal comes last, so a listener reads the new value, though the file may not have
// it yet.
void UserDefaults::store(const QString& key, Json entry)
{
    const std::string name = utf8(key);
    const auto existing = m_values.find(name);
    if (existing != m_values.end() && *existing == entry)
        return;
    m_values[name] = std::move(entry);
    scheduleSave();
    emit changed(key);
}

void UserDefaults::copyValue(const QString& key, const QString& newKey)
{
    const auto entry = m_values.find(utf8(key));
    if (entry != m_values.end())
        store(newKey, Json(*entry));
}

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(utf8(key));
}

std::optional<UserDefaults::Type> UserDefaults::type(const QString& key) const
{
    const auto entry = m_values.find(utf8(key));
    if (entry == m_values.end())
        return std::nullopt;
    return typeNamed((*entry)["type"].get<std::string>());
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const Json* value = valueOf(key, Type::Bool);
    return value ? std::optional(value->get<bool>()) : std::nullopt;
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const Json* value = valueOf(key, Type::Integer);
    return value ? std::optional(value->get<qint64>()) : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    if (const Json* value = valueOf(key, Type::Double))
        return value->get<double>();
    // An integer beyond 2^53 may be rounded here.
    if (const Json* value = valueOf(key, Type::Integer))
        return double(value->get<qint64>());
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const Json* value = valueOf(key, Type::String);
    return value ? std::optional(fromUtf8(*value)) : std::nullopt;
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    const Json* value = valueOf(key, Type::Date);
    if (!value)
        return std::nullopt;
    // The stored text is in UTC, and so is the result: 14:30 at +02:00 comes back as 12:30 UTC,
    // the same instant.
    QDateTime date = QDateTime::fromString(fromUtf8(*value), Qt::ISODateWithMs);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const Json* value = valueOf(key, Type::Data);
    if (!value)
        return std::nullopt;
    // A character that is not Base64 gives none, rather than bytes decoded from a damaged text.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(value->get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional(*decoded) : std::nullopt;
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const
{
    const Json* value = valueOf(key, Type::StringList);
    if (!value)
        return std::nullopt;
    QStringList list;
    for (const Json& item : *value)
        list.append(fromUtf8(item));
    return list;
}

std::optional<QMap<QString, QString>> UserDefaults::stringDictionary(const QString& key) const
{
    const Json* value = valueOf(key, Type::StringDictionary);
    if (!value)
        return std::nullopt;
    QMap<QString, QString> dictionary;
    for (auto item = value->begin(); item != value->end(); ++item)
        dictionary.insert(QString::fromStdString(item.key()), fromUtf8(item.value()));
    return dictionary;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    store(key, Type::Bool, value);
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    store(key, Type::Integer, value);
}

void UserDefaults::setDouble(const QString& key, double value)
{
    store(key, Type::Double, value);
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    store(key, Type::String, utf8(value));
}

void UserDefaults::setDate(const QString& key, const QDateTime& value)
{
    store(key, Type::Date, utf8(dateText(value)));
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    store(key, Type::Data, value.toBase64().toStdString());
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    // Made an array first, so that an empty list is stored as [] and not as null, which
    // isWellFormed() would reject at the next load.
    Json list = Json::array();
    for (const QString& item : value)
        list.push_back(utf8(item));
    store(key, Type::StringList, std::move(list));
}

void UserDefaults::setStringDictionary(const QString& key, const QMap<QString, QString>& value)
{
    // An object from the start for the same reason: an empty dictionary must be stored as {}.
    Json dictionary = Json::object();
    for (auto item = value.begin(); item != value.end(); ++item)
        dictionary[utf8(item.key())] = utf8(item.value());
    store(key, Type::StringDictionary, std::move(dictionary));
}

void UserDefaults::remove(const QString& key)
{
    // Removing an absent key neither writes nor signals.
    if (m_values.erase(utf8(key)) == 0)
        return;
    scheduleSave();
    emit changed(key);
}

QStringList UserDefaults::keys() const
{
    QStringList names;
    for (auto entry = m_values.begin(); entry != m_values.end(); ++entry)
        names.append(QString::fromStdString(entry.key()));
    return names;
}

} // namespace scrivlet
