/*
 * Keeps a list of the application entries found in the desktop's application folders and answers
 * lookups by id or window class. Both lookups first compare the folder list and the folders'
 * modification times with those of the last scan, and rebuild the list when either differs. The
 * scan hands each file to the static reader, which takes the main group, undoes escapes and picks
 * the localized name. Results are copies, so a later rebuild leaves them intact.
 */
#include "platform/linux/DesktopEntries.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

namespace scrivlet {
namespace {

// The escapes a desktop entry's string values may hold.
QString unescaped(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value.at(index);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (character != u'\\' || index + 1 == value.size()) {
            result.append(character);
            continue;
        }
        const QChar next = value.at(++index);
        switch (next.unicode()) {
        case 's':
            result.append(u' ');
            break;
        case 'n':
            result.append(u'\n');
            break;
        case 't':
            result.append(u'\t');
            break;
        case 'r':
            result.append(u'\r');
            break;
        default:
            // Any other escaped character stands for itself: "\\" gives one backslash and "\;" a
            // semicolon.
            result.append(next);
            break;
        }
    }
    return result;
}

} // namespace

QStringList DesktopEntries::applicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<DesktopEntries::Entry> DesktopEntries::read(const QString& path, const QString& id, const QString& locale)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Name[de_DE], then Name[de], then Name.
    const QString language = locale.section(u'_', 0, 0);
    const QString fullKey = QStringLiteral("Name[%1]").arg(locale);
    const QString languageKey = QStringLiteral("Name[%1]").arg(language);

    Entry entry {id, {}, {}};
    QString fullName, languageName, type;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith(u'#'))
            continue;
        // Skips lines without "=" (-1) and lines with nothing before it (0).
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        if (key == u"Name")
            entry.name = value;
        else if (key == fullKey)
            fullName = value;
        else if (key == languageKey)
            languageName = value;
        else if (key == u"StartupWMClass")
            entry.startupWindowClass = value;
        else if (key == u"Type")
            type = value;
    }
    // Checked after the loop because Type may come after the names in the file.
    if (type != u"Application")
        return std::nullopt;
    // The keys can come in any order, so the localized names are collected apart and ranked here.
    if (!fullName.isEmpty())
        entry.name = fullName;
    else if (!languageName.isEmpty())
        entry.name = languageName;
    return entry;
}

void DesktopEntries::refreshIfChanged()
{
    const QStringList folders = applicationFolders();
    QList<QDateTime> times;
    for (const QString& folder : folders)
        times.append(QFileInfo(folder).lastModified());
    // A missing folder has an invalid time, and two invalid times are equal, so it causes no new
    // scan until it appears.
    if (folders == m_folders && times == m_folderTimes)
        return;
    m_folders = folders;
    m_folderTimes = times;
    m_entries.clear();

    const QString locale = QLocale().name();
    QSet<QString> seen;
    for (const QString& folder : folders) {
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // With the folder "/usr/share/applications", the path
            // "/usr/share/applications/kde/foo.desktop" becomes "kde/foo.desktop", then "kde/foo",
            // then "kde-foo".
            QString id = path.mid(folder.size() + 1);
            id.chop(int(sizeof ".desktop") - 1);
            id.replace(u'/', u'-');
            // An entry in an earlier folder hides the same id further down.
            if (seen.contains(id))
                continue;
            // Recorded before the file is read, so a file that yields no entry still hides the
            // same id in later folders.
            seen.insert(id);
            if (std::optional<Entry> entry = read(path, id, locale))
                m_entries.append(*entry);
        }
    }
}

std::optional<DesktopEntries::Entry> DesktopEntries::entry(const QString& id)
{
    refreshIfChanged();
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntries::Entry> DesktopEntries::entryForWindowClass(
    const QString& instanceName, const QString& className)
{
    refreshIfChanged();
    // Both names are tried against StartupWMClass before any id is looked at: an entry declaring
    // the instance name wins over one whose id equals the class name.
    for (const QString& windowClass : {className, instanceName}) {
        if (windowClass.isEmpty())
            continue;
        for (const Entry& entry : std::as_const(m_entries)) {
            if (entry.startupWindowClass == windowClass)
                return entry;
        }
    }
    for (const QString& windowClass : {className, instanceName}) {
        if (windowClass.isEmpty())
            continue;
        for (const Entry& entry : std::as_const(m_entries)) {
            if (entry.id.compare(windowClass, Qt::CaseInsensitive) == 0)
                return entry;
        }
    }
    return std::nullopt;
}

} // namespace scrivlet
