/*
 * Measures memory, disk space and processors by asking the system on each call, with nothing
 * cached. Failure shows differently in each: memory gives 0, disk space nullopt, and the processor
 * count at least 1.
 */
#include "platform/SystemResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace scrivlet {
namespace {

class LinuxSystemResources final : public SystemResources
{
public:
    qint64 physicalMemoryBytes() const override
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0;
        // Both factors are widened first, as the product can exceed a 32-bit long.
        return qint64(pages) * qint64(pageSize);
    }

    std::optional<qint64> freeDiskBytes(const QString& path) const override
    {
        // A folder that is still to be made lives on the volume of its nearest existing parent.
        QString existing = QFileInfo(path).absoluteFilePath();
        // With only /data present, /data/a/b is looked up as /data/a and then /data.
        while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
            const QString parent = QFileInfo(existing).absolutePath();
            // The root is its own parent; without this stop the loop would not end.
            if (parent == existing)
                break;
            existing = parent;
        }
        const QStorageInfo volume(existing);
        if (!volume.isValid() || !volume.isReady())
            return std::nullopt;
        const qint64 available = volume.bytesAvailable();
        if (available < 0)
            return std::nullopt;
        return available;
    }

    int usableProcessors() const override
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        // The affinity mask counts the processors this process may run on: pinned to 2 of 8, it
        // gets 2. The call fails when the kernel's mask is larger than cpu_set_t, and the online
        // count serves then.
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            return std::max(1, CPU_COUNT(&allowed));
        return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    }
};

} // namespace

SystemResources& SystemResources::system()
{
    static LinuxSystemResources resources;
    return resources;
}

} // namespace scrivlet
