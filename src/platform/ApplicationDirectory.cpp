/*
 * Orders installed applications by name and provides the one application directory that the whole
 * process shares.
 */
#include "platform/ApplicationDirectory.h"

#include "platform/linux/LinuxApplicationDirectory.h"

#include <algorithm>

namespace scrivlet {

void sortByName(QList<InstalledApplication>& applications)
{
    std::sort(
        applications.begin(), applications.end(), [](const InstalledApplication& a, const InstalledApplication& b) {
            const int order = a.name.compare(b.name, Qt::CaseInsensitive);
            // std::sort is not stable, so the id settles the order of equal names.
            return order != 0 ? order < 0 : a.desktopEntryId < b.desktopEntryId;
        });
}

ApplicationDirectory& ApplicationDirectory::standard()
{
    static LinuxApplicationDirectory directory;
    return directory;
}

} // namespace scrivlet
