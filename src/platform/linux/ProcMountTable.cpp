/*
 * Asks the kernel about mounts afresh on each call: the list is parsed from text, the read-only
 * flag comes from the file system holding the path.
 */
#include "platform/linux/ProcMountTable.h"

#include <QFile>

#include <sys/statvfs.h>

namespace scrivlet {

QList<MountPoint> ProcMountTable::mounts() const
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(file.readAll());
}

std::optional<bool> ProcMountTable::isReadOnly(const QString& path) const
{
    struct statvfs info
    {
    };
    // Failure, such as a missing path, gives nullopt, kept apart from false for writable.
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return (info.f_flag & ST_RDONLY) != 0;
}

const MountTable& MountTable::system()
{
    static const ProcMountTable table;
    return table;
}

} // namespace scrivlet
