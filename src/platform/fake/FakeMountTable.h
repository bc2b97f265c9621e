#pragma once

#include "platform/MountTable.h"

#include <QHash>

namespace scrivlet {

// Lists the mounts a test sets; a path is read-only when it is, or lies inside, one of
// `readOnlyPaths`, and writable when it lies inside one of `writablePaths`; else unknown.
class FakeMountTable final : public MountTable
{
public:
    QList<MountPoint> mounts() const override { return list; }
    std::optional<bool> isReadOnly(const QString& path) const override
    {
        for (const QString& folder : readOnlyPaths) {
            if (path == folder || path.startsWith(folder + QLatin1Char('/')))
                return true;
        }
        for (const QString& folder : writablePaths) {
            if (path == folder || path.startsWith(folder + QLatin1Char('/')))
                return false;
        }
        return std::nullopt;
    }

    QList<MountPoint> list;
    QStringList readOnlyPaths;
    QStringList writablePaths;
};

} // namespace scrivlet
