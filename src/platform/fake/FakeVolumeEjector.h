#pragma once

#include "platform/VolumeEjector.h"

#include <QMutex>
#include <QMutexLocker>

namespace scrivlet {

// Records every attempt (from any thread); the first `failuresBeforeSuccess` attempts of each
// volume fail.
class FakeVolumeEjector final : public VolumeEjector
{
public:
    bool eject(const MountPoint& mount) override
    {
        QMutexLocker lock(&m_mutex);
        m_attempts.append(mount.path);
        return m_attempts.count(mount.path) > failuresBeforeSuccess;
    }

    QStringList attempts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_attempts;
    }

    int failuresBeforeSuccess = 0;

private:
    mutable QMutex m_mutex;
    QStringList m_attempts;
};

} // namespace scrivlet
