/*
 * Unmounts a volume and then lets go of its backing device, through blocking calls to UDisks2 on
 * the system bus. The mount's source is first turned into a UDisks object path, and nothing is
 * deleted or ejected unless the unmount succeeded. After that the result is true, whatever the
 * later calls answer.
 */
#include "platform/linux/UDisksVolumeEjector.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QVariantMap>

namespace scrivlet {
namespace {

const QString udisks = QStringLiteral("org.freedesktop.UDisks2");
// The limit holds for each call: Unmount, Get and Eject in a row can block for up to a minute.
constexpr int callTimeoutMilliseconds = 20'000;

QDBusMessage callUdisks(const QString& object, const QString& interface, const QString& method, QVariantList arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(udisks, object, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::systemBus().call(call, QDBus::Block, callTimeoutMilliseconds);
}

// A timeout or a refused call arrives as an error message, so testing the type covers both.
bool succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

QString udisksBlockObject(const QString& deviceName)
{
    if (!deviceName.startsWith(QLatin1String("/dev/")))
        return {};
    // The source may be a link (/dev/disk/by-label/…): UDisks names objects by the kernel's name.
    const QFileInfo device(deviceName);
    // `canonicalFilePath` is empty for a file that does not exist, so the name is then used as
    // given.
    const QString resolved = device.exists() ? device.canonicalFilePath() : deviceName;
    QString name = QFileInfo(resolved).fileName();
    for (QChar& character : name) {
        if (!character.isLetterOrNumber() || character.unicode() > 127)
            character = QLatin1Char('_');
    }
    return name.isEmpty() ? QString() : QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + name;
}

bool UDisksVolumeEjector::eject(const MountPoint& mount)
{
    const QString object = udisksBlockObject(mount.source);
    if (object.isEmpty())
        return false;
    const QVariantMap noOptions;
    if (!succeeded(callUdisks(
            object, QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Unmount"), {noOptions})))
        return false;

    // Unmounted: now let go of the image or the drive, as far as the system allows.
    if (QFileInfo(object).fileName().startsWith(QLatin1String("loop"))) {
        callUdisks(object, QStringLiteral("org.freedesktop.UDisks2.Loop"), QStringLiteral("Delete"), {noOptions});
        return true;
    }
    const QDBusMessage drive = callUdisks(object, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Drive")});
    if (succeeded(drive) && !drive.arguments().isEmpty()) {
        // Properties.Get wraps the value in a D-Bus variant, hence the two steps to unwrap it. The
        // path "/" stands for a block device without a drive, which leaves nothing to eject.
        const QString path = drive.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        if (!path.isEmpty() && path != QLatin1String("/"))
            callUdisks(path, QStringLiteral("org.freedesktop.UDisks2.Drive"), QStringLiteral("Eject"), {noOptions});
    }
    return true;
}

VolumeEjector& VolumeEjector::system()
{
    static UDisksVolumeEjector ejector;
    return ejector;
}

} // namespace scrivlet
