#pragma once

#include "platform/ApplicationDirectory.h"
#include "platform/linux/DesktopEntryIndex.h"

#include <memory>

namespace scrivlet {

class X11ClientList;

// Running applications from the window manager's client list on the X server of $DISPLAY (its own
// connection, opened on first use); installed ones from the XDG application folders; icons from
// the icon theme.
//
// A window's desktop-entry id: _GTK_APPLICATION_ID, else _KDE_NET_WM_DESKTOP_FILE, else WM_CLASS
// matched to an installed entry (StartupWMClass, then the entry's id), else the WM_CLASS class.
class LinuxApplicationDirectory : public ApplicationDirectory
{
public:
    explicit LinuxApplicationDirectory(QStringList applicationFolders = DesktopEntryIndex::standardFolders());
    ~LinuxApplicationDirectory() override;

    QList<RunningApplication> runningApplications() override;
    std::optional<InstalledApplication> installedApplication(const QString& desktopEntryId) override;
    QList<InstalledApplication> installedApplications() override;
    std::optional<QIcon> icon(const QString& desktopEntryId) override;

private:
    DesktopEntryIndex m_entries;
    std::unique_ptr<X11ClientList> m_clients;
};

} // namespace scrivlet
