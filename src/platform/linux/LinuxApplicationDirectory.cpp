/*
 * Lists running and installed applications and finds their icons, all by desktop-entry id. Each
 * query resolves its ids through m_entries; the running list also takes its windows from an X
 * client list, which is created on the first such call and kept for later ones.
 */
#include "platform/linux/LinuxApplicationDirectory.h"

#include "platform/linux/X11ClientList.h"

#include <QFileInfo>
#include <QSet>

namespace scrivlet {
namespace {

InstalledApplication installed(const DesktopEntry& entry)
{
    return InstalledApplication {entry.id, entry.name, entry.filePath, entry.iconName};
}

} // namespace

LinuxApplicationDirectory::LinuxApplicationDirectory(QStringList applicationFolders)
    : m_entries(std::move(applicationFolders))
{ }

// Defined here, where X11ClientList is a complete type: the unique_ptr member cannot delete a type
// that is only forward-declared.
LinuxApplicationDirectory::~LinuxApplicationDirectory() = default;

QList<RunningApplication> LinuxApplicationDirectory::runningApplications()
{
    // A client list that lost its connection is replaced as a whole, so each call gets a fresh
    // chance to reach the server.
    if (!m_clients || !m_clients->isConnected())
        m_clients = std::make_unique<X11ClientList>();
    QList<RunningApplication> applications;
    QSet<QString> seen;
    for (const X11ClientWindow& window : m_clients->windows()) {
        if (!window.isInTaskbar)
            continue;
        const auto [id, entry] = m_entries.applicationOfWindow(
            window.gtkApplicationId, window.kdeDesktopFile, window.instance, window.windowClass);
        // Several windows of one application give one result, which carries the process id of the
        // first of them listed.
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        // An id without an installed entry is still reported, with an empty name.
        applications.append(RunningApplication {id, entry ? entry->name : QString(), window.processId});
    }
    return applications;
}

std::optional<InstalledApplication> LinuxApplicationDirectory::installedApplication(const QString& desktopEntryId)
{
    const std::optional<DesktopEntry> entry = m_entries.entry(desktopEntryId);
    return entry ? std::optional(installed(*entry)) : std::nullopt;
}

QList<InstalledApplication> LinuxApplicationDirectory::installedApplications()
{
    QList<InstalledApplication> applications;
    for (const DesktopEntry& entry : m_entries.entries()) {
        if (!entry.noDisplay)
            applications.append(installed(entry));
    }
    sortByName(applications);
    return applications;
}

std::optional<QIcon> LinuxApplicationDirectory::icon(const QString& desktopEntryId)
{
    const std::optional<DesktopEntry> entry = m_entries.entry(desktopEntryId);
    if (!entry)
        return std::nullopt;
    // An entry may give its icon as a full path, which needs no theme lookup.
    if (QFileInfo(entry->iconName).isAbsolute())
        return QIcon(entry->iconName);
    QIcon themed = QIcon::fromTheme(entry->iconName);
    if (themed.isNull()) {
        // Older applications put their icon in the shared pixmaps folder only.
        for (const char* suffix : {".png", ".svg", ".xpm"}) {
            const QString path = QStringLiteral("/usr/share/pixmaps/") + entry->iconName + QLatin1String(suffix);
            if (!entry->iconName.isEmpty() && QFileInfo::exists(path))
                return QIcon(path);
        }
    }
    // This may be a null icon: the entry exists but no picture was found. An unknown entry gives
    // nullopt instead.
    return themed;
}

} // namespace scrivlet
