/*
 * Reads os-release text into a map, trimming each line, splitting it at its first "=" and then
 * unquoting the value.
 */
#include "platform/SystemIdentity.h"

namespace scrivlet {
namespace {

// A value as the shell would read it: quotes removed, backslash escapes inside double quotes.
QString unquoted(const QString& raw)
{
    // The length check keeps a lone quote mark from counting as both opening and closing.
    if (raw.size() >= 2 && raw.startsWith(QLatin1Char('\'')) && raw.endsWith(QLatin1Char('\'')))
        return raw.mid(1, raw.size() - 2);
    if (raw.size() >= 2 && raw.startsWith(QLatin1Char('"')) && raw.endsWith(QLatin1Char('"'))) {
        const QString inner = raw.mid(1, raw.size() - 2);
        QString value;
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // Skips the backslash and keeps what follows, so a\"b becomes a"b; a backslash at the
            // very end stays.
            if (inner[i] == QLatin1Char('\\') && i + 1 < inner.size())
                ++i;
            value.append(inner[i]);
        }
        return value;
    }
    return raw;
}

} // namespace

QMap<QString, QString> parseOsRelease(const QByteArray& text)
{
    QMap<QString, QString> values;
    for (const QString& rawLine : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        // A later "=" stays in the value, and a repeated key keeps its last value.
        values.insert(line.left(equals).trimmed(), unquoted(line.mid(equals + 1).trimmed()));
    }
    return values;
}

} // namespace scrivlet
