/*
 * Answers queries about applications from two containers the test fills. They are independent:
 * install() makes an application known by its id but does not make it run, and a running one need
 * not be installed.
 */
#pragma once

#include "platform/ApplicationDirectory.h"

#include <QHash>

namespace scrivlet {

// A desktop whose running and installed applications a test sets.
class FakeApplicationDirectory : public ApplicationDirectory
{
public:
    QList<RunningApplication> running;
    QHash<QString, InstalledApplication> installed;

    // Installs an application under its id, named `name`.
    void install(const QString& desktopEntryId, const QString& name = {})
    {
        // A second install under the same id replaces the first.
        installed.insert(desktopEntryId, InstalledApplication {desktopEntryId, name, {}, {}});
    }

    QList<RunningApplication> runningApplications() override { return running; }

    std::optional<InstalledApplication> installedApplication(const QString& desktopEntryId) override
    {
        const auto found = installed.constFind(desktopEntryId);
        return found == installed.constEnd() ? std::nullopt : std::optional(*found);
    }

    QList<InstalledApplication> installedApplications() override
    {
        // QHash gives its values in no dependable order, hence the sort.
        QList<InstalledApplication> applications = installed.values();
        sortByName(applications);
        return applications;
    }

    std::optional<QIcon> icon(const QString& desktopEntryId) override
    {
        // The null QIcon only says that the application is installed; it has no picture.
        return installed.contains(desktopEntryId) ? std::optional(QIcon()) : std::nullopt;
    }
};

} // namespace scrivlet
