#pragma once

#include "platform/MountTable.h"

namespace scrivlet {

// /proc/self/mountinfo for the list, statvfs for the read-only answer.
class ProcMountTable final : public MountTable
{
public:
    QList<MountPoint> mounts() const override;
    std::optional<bool> isReadOnly(const QString& path) const override;
};

} // namespace scrivlet
