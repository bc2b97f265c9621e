#include "model/UnreadableValue.h"

#include "core/UserDefaults.h"

#include <QDateTime>

namespace scrivlet {
namespace {

template <typename Value, typename Setter>
void copy(const std::optional<Value>& value, UserDefaults& defaults, const QString& key, Setter setter)
{
    if (value)
        (defaults.*setter)(key, *value);
}

} // namespace

QString keepUnreadableValueAside(UserDefaults& defaults, const QString& key)
{
    const std::optional<UserDefaults::Type> type = defaults.type(key);
    if (!type)
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = QStringLiteral("%1.unreadable-%2").arg(key, stamp);
    for (int attempt = 2; defaults.contains(aside); ++attempt)
        aside = QStringLiteral("%1.unreadable-%2-%3").arg(key, stamp).arg(attempt);

    switch (*type) {
    case UserDefaults::Type::Bool:
        copy(defaults.boolValue(key), defaults, aside, &UserDefaults::setBool);
        break;
    case UserDefaults::Type::Integer:
        copy(defaults.integer(key), defaults, aside, &UserDefaults::setInteger);
        break;
    case UserDefaults::Type::Double:
        copy(defaults.doubleValue(key), defaults, aside, &UserDefaults::setDouble);
        break;
    case UserDefaults::Type::String:
        copy(defaults.string(key), defaults, aside, &UserDefaults::setString);
        break;
    case UserDefaults::Type::Date:
        copy(defaults.date(key), defaults, aside, &UserDefaults::setDate);
        break;
    case UserDefaults::Type::Data:
        copy(defaults.data(key), defaults, aside, &UserDefaults::setData);
        break;
    case UserDefaults::Type::StringList:
        copy(defaults.stringList(key), defaults, aside, &UserDefaults::setStringList);
        break;
    case UserDefaults::Type::StringDictionary:
        copy(defaults.stringDictionary(key), defaults, aside, &UserDefaults::setStringDictionary);
        break;
    }
    return defaults.contains(aside) ? aside : QString();
}

} // namespace scrivlet
