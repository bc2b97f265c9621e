#include "model/UnreadableValue.h"

#include "core/StoredFile.h"
#include "core/UserDefaults.h"

namespace scrivlet {

QString keepUnreadableValueAside(UserDefaults& defaults, const QString& key)
{
    if (!defaults.contains(key))
        return {};
    const QString aside = unreadableName(
        key, QDateTime::currentDateTimeUtc(), [&](const QString& candidate) { return defaults.contains(candidate); });
    // The stored entry itself, not what a typed getter makes of it: a value that does not decode
    // (broken base64 in a data value) is exactly what must be kept.
    defaults.copyValue(key, aside);
    return aside;
}

} // namespace scrivlet
