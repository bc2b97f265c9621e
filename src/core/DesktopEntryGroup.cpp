/*
 * Parses the main group of a desktop entry line by line into a hash, undoing the string escapes in
 * each value. Lines before the group are skipped, and reading stops at the next group header.
 */
#include "core/DesktopEntryGroup.h"

namespace scrivlet {
namespace {

QString unescaped(const QString& value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value.at(index);
        // A backslash that ends the value has nothing to escape and is kept.
        if (character != QLatin1Char('\\') || index + 1 == value.size()) {
            text.append(character);
            continue;
        }
        switch (value.at(++index).unicode()) {
        case 's':
            text.append(QLatin1Char(' '));
            break;
        case 'n':
            text.append(QLatin1Char('\n'));
            break;
        case 't':
            text.append(QLatin1Char('\t'));
            break;
        case 'r':
            text.append(QLatin1Char('\r'));
            break;
        // Covers the escaped backslash, and for an unknown escape drops the backslash: "\q"
        // becomes "q".
        default:
            text.append(value.at(index));
        }
    }
    return text;
}

} // namespace

QHash<QString, QString> desktopEntryGroup(QByteArrayView entry)
{
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    for (qsizetype start = 0; start < entry.size();) {
        qsizetype end = entry.indexOf('\n', start);
        if (end < 0)
            end = entry.size();
        const QString line = QString::fromUtf8(entry.sliced(start, end - start)).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inMainGroup)
                break; // the main group comes first and is not repeated
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals <= 0)
            continue;
        // Splitting at the first "=" keeps later ones: "Exec=env A=1 app" gives "env A=1 app".
        // Trimming comes before unescaping, so a leading "\s" survives as a space. A repeated key
        // keeps its last value.
        keys.insert(line.left(equals).trimmed(), unescaped(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

} // namespace scrivlet
