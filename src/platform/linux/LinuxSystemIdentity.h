#pragma once

#include "platform/SystemIdentity.h"

#include <QStringList>

namespace scrivlet {

// Reads /etc/os-release (else /usr/lib/os-release), the kernel release from uname, and the DMI
// vendor and product name under /sys/class/dmi/id. Tests point it at fixture files.
class LinuxSystemIdentity final : public SystemIdentity
{
public:
    LinuxSystemIdentity();
    LinuxSystemIdentity(QStringList osReleaseFiles, QString dmiFolder, QString kernelRelease);

    QString osVersion() const override;
    QString hardwareModel() const override;

private:
    QStringList m_osReleaseFiles;
    QString m_dmiFolder;
    QString m_kernelRelease;
};

} // namespace scrivlet
