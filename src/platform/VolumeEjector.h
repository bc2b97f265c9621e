#pragma once

#include "platform/MountTable.h"

namespace scrivlet {

// Unmounts a volume the user mounted (a disk image, a stick) and lets go of its device.
class VolumeEjector
{
public:
    virtual ~VolumeEjector() = default;

    // Blocks until done; call it off the main thread. True when the volume was unmounted.
    virtual bool eject(const MountPoint& mount) = 0;

    // The system's (UDisks2 on the system bus), made on first use.
    static VolumeEjector& system();
};

} // namespace scrivlet
