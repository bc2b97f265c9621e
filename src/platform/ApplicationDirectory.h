#pragma once

#include "platform/RunningApplication.h"

#include <QIcon>
#include <QList>
#include <QString>

#include <optional>

namespace scrivlet {

// An application installed through a desktop entry in one of the XDG application folders.
struct InstalledApplication
{
    QString desktopEntryId;
    QString name;
    // The .desktop file that won (the user's own folder before the system's).
    QString filePath;
    // An icon-theme name or an absolute file path; may be empty.
    QString iconName;

    bool operator==(const InstalledApplication&) const = default;
};

// Sorts by name, letter case aside, then by id.
void sortByName(QList<InstalledApplication>& applications);

// The applications running on the desktop and those installed on the computer: what the Apps
// settings pane lists and switches on or off. Main thread; every query answers synchronously.
class ApplicationDirectory
{
public:
    virtual ~ApplicationDirectory() = default;

    // One entry per application with a normal window that the taskbar shows (not skipped, not a
    // panel or a desktop), in the window manager's client order, oldest first. Windows whose
    // application has no id are left out.
    virtual QList<RunningApplication> runningApplications() = 0;
    // None when no desktop entry has the id.
    virtual std::optional<InstalledApplication> installedApplication(const QString& desktopEntryId) = 0;
    // Every installed application that menus show (entries marked NoDisplay or Hidden are left
    // out), sorted by name, letter case aside.
    virtual QList<InstalledApplication> installedApplications() = 0;
    // The icon of the installed application; none when it is not installed. The icon may be null
    // when its entry names none that can be found.
    virtual std::optional<QIcon> icon(const QString& desktopEntryId) = 0;

    // The program's directory of this desktop.
    static ApplicationDirectory& standard();
};

} // namespace scrivlet
