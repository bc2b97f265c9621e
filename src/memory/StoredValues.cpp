#include "memory/StoredValues.h"

#include <cmath>

namespace scrivlet {
namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 referenceMilliseconds = 978307200000;
// About 300,000 years either way: far past any real date, well inside what a qint64 of
// milliseconds holds.
constexpr double largestSeconds = 1e13;

bool isHexadecimalDigit(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= u'0' && code <= u'9') || (code >= u'a' && code <= u'f') || (code >= u'A' && code <= u'F');
}

} // namespace

double storedSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - referenceMilliseconds) / 1000.0;
}

std::optional<QDateTime> dateFromStoredSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > largestSeconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + referenceMilliseconds, Qt::UTC);
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    // 8-4-4-4-12 hexadecimal digits; QUuid alone would also take braces or answer the nil id for junk.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const bool hyphenPlace = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphenPlace ? text[index] != u'-' : !isHexadecimalDigit(text[index]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace scrivlet
