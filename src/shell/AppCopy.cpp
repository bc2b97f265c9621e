/*
 * Works out where a copy of the program lies and which app it is, from its folder layout and its
 * desktop entry. appFolderOf() goes from a program file up to its folder, and readAppIdentity()
 * goes from a folder to the identity in its entry. appIdentityEntryKeys() writes the lines that
 * readAppIdentity() reads back, so both use the same two key names.
 */
#include "shell/AppCopy.h"

#include "core/BuildSettings.h"
#include "core/DesktopEntryGroup.h"
#include "core/ServiceEndpoints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace scrivlet {
namespace {

const QString versionKey = QStringLiteral("X-Scrivlet-Version");
const QString buildKey = QStringLiteral("X-Scrivlet-Build");

// The [Desktop Entry] group's keys (no locale variants needed here).
QHash<QString, QString> desktopEntryValues(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Keys beyond the first 256 KiB are not seen. A file that cannot be opened gives no values,
    // which leaves an identity with an id but no version or build.
    return desktopEntryGroup(file.read(256 * 1024));
}

std::optional<QString> valueOf(const QHash<QString, QString>& values, const QString& key)
{
    // Keeps an absent key apart from an empty value, since the two are unequal when identities are
    // compared.
    const auto found = values.constFind(key);
    if (found == values.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

AppIdentity AppIdentity::running()
{
    const ServiceEndpoints endpoints = ServiceEndpoints::current();
    return {QString::fromUtf8(build::desktopEntryId), endpoints.version, endpoints.build};
}

QString AppCopy::executable() const
{
    if (kind == Kind::appImage)
        return path;
    return QDir(path).filePath(QStringLiteral("bin/scrivlet"));
}

std::optional<AppCopy> appFolderOf(const QString& executable)
{
    const QFileInfo file(executable);
    const QDir bin = file.absoluteDir();
    if (file.fileName() != QLatin1String("scrivlet") || bin.dirName() != QLatin1String("bin"))
        return std::nullopt;
    QDir folder = bin;
    // /opt/scrivlet/bin/scrivlet gives /opt/scrivlet, while /bin/scrivlet is turned down because
    // its folder would be the root.
    if (!folder.cdUp() || folder.isRoot())
        return std::nullopt;
    return AppCopy {AppCopy::Kind::appFolder, folder.absolutePath()};
}

std::optional<AppIdentity> readAppIdentity(const QString& folder)
{
    const QDir root(folder);
    if (!QFileInfo(root.filePath(QStringLiteral("bin/scrivlet"))).isFile())
        return std::nullopt;
    const QDir entries(root.filePath(QStringLiteral("share/applications")));
    // Sorted by name, so the fallback to the first entry does not depend on the order on disk.
    QStringList names = entries.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDir::Name);
    if (names.isEmpty())
        return std::nullopt;
    // Our own id's entry when there is one, else the first.
    const QString ownName = QString::fromUtf8(build::desktopEntryId) + QStringLiteral(".desktop");
    const QString name = names.contains(ownName) ? ownName : names.first();
    const QHash<QString, QString> values = desktopEntryValues(entries.filePath(name));
    AppIdentity identity;
    identity.id = name.chopped(int(QStringLiteral(".desktop").size()));
    identity.version = valueOf(values, versionKey);
    identity.build = valueOf(values, buildKey);
    return identity;
}

QByteArray appIdentityEntryKeys(const AppIdentity& identity)
{
    // A missing value writes no line at all, so it reads back as missing and not as empty.
    QByteArray lines;
    if (identity.version)
        lines += (versionKey + QLatin1Char('=') + *identity.version + QLatin1Char('\n')).toUtf8();
    if (identity.build)
        lines += (buildKey + QLatin1Char('=') + *identity.build + QLatin1Char('\n')).toUtf8();
    return lines;
}

} // namespace scrivlet
