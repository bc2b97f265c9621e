#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace scrivlet {

// One mounted file system.
struct MountPoint
{
    QString path; // where it is mounted
    QString source; // the device or image it comes from ("/dev/loop3")
    QString fsType; // "iso9660", "squashfs", "ext4", …
    bool readOnly = false; // mounted with "ro"

    bool operator==(const MountPoint&) const = default;
};

// The mounted file systems of this process's view, and whether a path lies on a read-only one.
class MountTable
{
public:
    virtual ~MountTable() = default;

    // In mount order; empty when the table cannot be read.
    virtual QList<MountPoint> mounts() const = 0;
    // Whether the file system that holds `path` is read-only; none when that cannot be told.
    virtual std::optional<bool> isReadOnly(const QString& path) const = 0;

    // The system's (/proc/self/mountinfo, statvfs), made on first use.
    static const MountTable& system();
};

// The lines of a mountinfo file; malformed lines are skipped. Fields are unescaped (the kernel
// writes space, tab, line break and backslash as \040, \011, \012 and \134).
QList<MountPoint> parseMountInfo(const QByteArray& text);

} // namespace scrivlet
