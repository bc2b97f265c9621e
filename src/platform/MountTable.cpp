/*
 * Turns the text of a mountinfo file into mount points, one line at a time and in the order given.
 * Each line is cut at its spaces first and its fields unescaped after, so an escaped space in a
 * path can't split it.
 */
#include "platform/MountTable.h"

#include <QStringList>

namespace scrivlet {
namespace {

QString unescaped(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            // Three octal digits make one byte: \040 gives 32, a space. Anything else keeps its
            // backslash.
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char digit : digits)
                ok = ok && digit >= '0' && digit <= '7';
            if (ok) {
                bytes.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return QString::fromUtf8(bytes);
}

} // namespace

QList<MountPoint> parseMountInfo(const QByteArray& text)
{
    // id parent major:minor root mount-point options [optional fields…] - type source super-options
    QList<MountPoint> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Optional fields vary in number, so type and source are found from the lone "-", at index
        // 6 or later.
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        MountPoint mount;
        mount.path = unescaped(fields[4]);
        mount.readOnly = fields[5].split(',').contains(QByteArray("ro"));
        mount.fsType = unescaped(fields[separator + 1]);
        mount.source = unescaped(fields[separator + 2]);
        mounts.append(mount);
    }
    return mounts;
}

} // namespace scrivlet
