#pragma once

#include "platform/VolumeEjector.h"

namespace scrivlet {

// UDisks2: Filesystem.Unmount on the mount's block device, then Loop.Delete for a disk image
// (a loop device) or Drive.Eject for a removable drive. Thread-safe; each call blocks.
class UDisksVolumeEjector final : public VolumeEjector
{
public:
    bool eject(const MountPoint& mount) override;
};

// The UDisks2 object of a block device ("/dev/loop3" → "/org/freedesktop/UDisks2/block_devices/loop3");
// empty for a source that is no device.
QString udisksBlockObject(const QString& deviceName);

} // namespace scrivlet
