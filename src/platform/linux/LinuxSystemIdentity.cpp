/*
 * Describes the operating system and the computer in short texts for display or reports, with a
 * fallback for each when the system tells nothing. The sources are fixed at construction; the
 * files are read again on each call, while the kernel release is taken once.
 */
#include "platform/linux/LinuxSystemIdentity.h"

#include <QDir>
#include <QFile>

#include <sys/utsname.h>

namespace scrivlet {
namespace {

QString runningKernelRelease()
{
    utsname name {};
    if (uname(&name) != 0)
        return QStringLiteral("Linux");
    return QString::fromUtf8(name.release);
}

// The first line of a small sysfs file, trimmed; empty when it cannot be read.
QString readValue(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

LinuxSystemIdentity::LinuxSystemIdentity()
    : LinuxSystemIdentity({QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")},
        QStringLiteral("/sys/class/dmi/id"), runningKernelRelease())
{ }

// The default constructor delegates here, so both ways of construction run the same lookups on
// different paths.
LinuxSystemIdentity::LinuxSystemIdentity(QStringList osReleaseFiles, QString dmiFolder, QString kernelRelease)
    : m_osReleaseFiles(std::move(osReleaseFiles))
    , m_dmiFolder(std::move(dmiFolder))
    , m_kernelRelease(std::move(kernelRelease))
{ }

QString LinuxSystemIdentity::osVersion() const
{
    // The first file that opens decides. If it has neither key, the loop ends and the kernel
    // release is used; later files are tried only when earlier ones cannot be opened.
    for (const QString& path : m_osReleaseFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QMap<QString, QString> release = parseOsRelease(file.read(64 * 1024));
        QStringList parts;
        for (const char* key : {"NAME", "VERSION_ID"}) {
            const QString value = release.value(QString::fromLatin1(key)).trimmed();
            if (!value.isEmpty())
                parts.append(value);
        }
        // NAME "Debian GNU/Linux" and VERSION_ID "12" give "Debian GNU/Linux 12"; a distribution
        // without VERSION_ID gives its name alone.
        if (!parts.isEmpty())
            return parts.join(QLatin1Char(' '));
        break;
    }
    return m_kernelRelease;
}

QString LinuxSystemIdentity::hardwareModel() const
{
    QStringList parts;
    for (const char* name : {"sys_vendor", "product_name"}) {
        const QString value = readValue(QDir(m_dmiFolder).filePath(QString::fromLatin1(name)));
        if (!value.isEmpty())
            parts.append(value);
    }
    // A vendor or product that is missing or blank is left out, so one of them can stand alone.
    return parts.isEmpty() ? QStringLiteral("computer") : parts.join(QLatin1Char(' '));
}

const SystemIdentity& SystemIdentity::system()
{
    static const LinuxSystemIdentity identity;
    return identity;
}

} // namespace scrivlet
