/*
 * Indexes the application entries below a list of folders by id and finds the entry that belongs
 * to a window. The public lookups start with a check of the recorded folder times and scan all
 * folders again when one has changed or was too fresh at the last scan to be sure. A scan walks
 * the folders in order of precedence, settles each id at its first file and stores the entry if
 * the file yields one. Window lookup tries the explicit application ids first and the window class
 * last.
 */
#include "platform/linux/DesktopEntryIndex.h"

#include "core/DesktopEntryGroup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace scrivlet {
namespace {

// The keys of the [Desktop Entry] group, values unescaped.
QHash<QString, QString> readMainGroup(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that can't be opened gives no keys, so it fails the Type check in readFile and yields
    // no entry.
    return desktopEntryGroup(file.readAll());
}

// Name[de_DE], then Name[de], then Name.
QString localizedName(const QHash<QString, QString>& keys, const QString& locale)
{
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    for (const QString& variant : {locale, language}) {
        const auto found = keys.find(QStringLiteral("Name[%1]").arg(variant));
        // An empty locale skips both variants, so a key "Name[]" is not taken for a translation.
        if (!variant.isEmpty() && found != keys.end())
            return *found;
    }
    return keys.value(QStringLiteral("Name"));
}

bool isTrue(const QString& value)
{
    // Only the exact lower-case word counts; a missing key gives an empty value and so false.
    return value == QLatin1String("true");
}

QDateTime modificationTime(const QString& folder)
{
    const QFileInfo info(folder);
    // The invalid time marks a missing folder. It equals itself and sorts before valid times, so
    // such a folder causes a new scan only once it exists.
    return info.isDir() ? info.lastModified() : QDateTime();
}

} // namespace

QStringList DesktopEntryIndex::standardFolders()
{
    QStringList folders;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    folders.append((dataHome.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : dataHome)
        + QStringLiteral("/applications"));
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // Empty parts are dropped, since "/usr/share::/opt/share" would otherwise add a plain
    // "/applications".
    for (const QString& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder + QStringLiteral("/applications"));
    // Keeps the first of equal folders, so the order of precedence stays.
    folders.removeDuplicates();
    return folders;
}

std::optional<DesktopEntry> DesktopEntryIndex::readFile(
    const QString& filePath, const QString& id, const QString& locale)
{
    const QHash<QString, QString> keys = readMainGroup(filePath);
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application")
        || isTrue(keys.value(QStringLiteral("Hidden"))))
        return std::nullopt;
    return DesktopEntry {
        .id = id,
        .name = localizedName(keys, locale),
        .filePath = filePath,
        .iconName = keys.value(QStringLiteral("Icon")),
        .startupWMClass = keys.value(QStringLiteral("StartupWMClass")),
        .noDisplay = isTrue(keys.value(QStringLiteral("NoDisplay"))),
        .isTerminalEmulator
        = keys.value(QStringLiteral("Categories")).split(QLatin1Char(';')).contains(QStringLiteral("TerminalEmulator")),
    };
}

DesktopEntryIndex::DesktopEntryIndex(QStringList folders)
    : m_folders(std::move(folders))
{ }

void DesktopEntryIndex::refreshIfChanged()
{
    // A change in the same tick of the file system's clock as the last scan leaves the time as it
    // was, so a folder changed shortly before that scan is read again.
    const QDateTime settled = m_scanStarted.addSecs(-2);
    // The first call has no folder times to compare, so the flag alone forces the scan.
    bool changed = !m_scanned;
    // Example: a scan started at 12:00:10 gives a limit of 12:00:08. A folder changed at 12:00:09
    // is read again on the next lookup; once a scan starts at 12:00:12, the limit is 12:00:10 and
    // the folder counts as settled.
    for (auto folder = m_folderTimes.constBegin(); !changed && folder != m_folderTimes.constEnd(); ++folder)
        changed = modificationTime(folder.key()) != folder.value() || folder.value() >= settled;
    if (changed)
        scan();
}

void DesktopEntryIndex::scan()
{
    m_entries.clear();
    m_folderTimes.clear();
    m_scanned = true;
    // Taken before any folder is looked at, so a change made during the scan falls after the limit
    // in refreshIfChanged and leads to another scan.
    m_scanStarted = QDateTime::currentDateTimeUtc();
    const QString locale = QLocale::system().name();
    QSet<QString> decided; // ids a folder of higher precedence already had, hidden ones included
    for (const QString& folder : m_folders) {
        // The time is recorded before the files are listed: a file added in between changes the
        // folder's time and is noticed later.
        m_folderTimes.insert(folder, modificationTime(folder));
        // Adding a file to a subfolder changes the time of that subfolder but not of its parents,
        // so each one is watched by itself.
        QDirIterator subfolders(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (subfolders.hasNext())
            m_folderTimes.insert(subfolders.next(), modificationTime(subfolders.filePath()));

        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QString id = path.mid(folder.size() + 1);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (decided.contains(id))
                continue;
            // Comes before readFile so that a Hidden entry in the user's folder also blocks the
            // same id in the system folders.
            decided.insert(id);
            if (std::optional<DesktopEntry> entry = readFile(path, id, locale))
                m_entries.insert(id, *entry);
        }
    }
}

std::optional<DesktopEntry> DesktopEntryIndex::entry(const QString& id)
{
    refreshIfChanged();
    const auto found = m_entries.constFind(id);
    return found == m_entries.constEnd() ? std::nullopt : std::optional(*found);
}

QList<DesktopEntry> DesktopEntryIndex::entries()
{
    refreshIfChanged();
    return m_entries.values();
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForWindowClass(const QString& instance, const QString& windowClass)
{
    refreshIfChanged();
    QStringList names;
    for (const QString& name : {windowClass, instance}) {
        if (!name.isEmpty())
            names.append(name);
    }
    // The class comes before the instance, and both are compared with StartupWMClass, case
    // included, before the looser match on ids begins.
    for (const QString& name : names) {
        for (const DesktopEntry& entry : std::as_const(m_entries)) {
            if (entry.startupWMClass == name)
                return entry;
        }
    }
    for (const QString& name : names) {
        for (const DesktopEntry& entry : std::as_const(m_entries)) {
            if (entry.id.compare(name, Qt::CaseInsensitive) == 0)
                return entry;
        }
    }
    return std::nullopt;
}

DesktopEntryIndex::WindowApplication DesktopEntryIndex::applicationOfWindow(
    const QString& gtkApplicationId, const QString& kdeDesktopFile, const QString& instance, const QString& windowClass)
{
    // The GTK id is used as it is. The KDE value is reduced to its base name:
    // "/opt/editor.desktop" becomes "editor".
    QString id = gtkApplicationId;
    if (id.isEmpty()) {
        // KDE stores a file name, sometimes a path, with or without ".desktop".
        id = kdeDesktopFile.section(u'/', -1);
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(int(qstrlen(".desktop")));
    }
    // An id the window states is final: it is returned even when no entry has it, without trying
    // the window class.
    if (!id.isEmpty())
        return {id, entry(id)};
    std::optional<DesktopEntry> found = entryForWindowClass(instance, windowClass);
    return {found ? found->id : windowClass, found};
}

} // namespace scrivlet
