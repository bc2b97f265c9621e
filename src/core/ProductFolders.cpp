/*
 * Works out the settings and data folders from the XDG variables, with fallbacks under the home
 * folder, and creates them on each request if they are absent.
 */
#include "core/ProductFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace scrivlet::ProductFolders {
namespace {

const QString productName = QStringLiteral("Scrivlet");

QString xdgFolder(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

// The path is returned whether or not the folder could be created.
QString productFolder(const QString& base)
{
    const QString path = base + QLatin1Char('/') + productName;
    ensurePrivateFolder(path);
    return path;
}

} // namespace

bool ensurePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (QDir(clean).exists())
        return true;
    const QString parent = QFileInfo(clean).path();
    // Parents are made first, from the top down. The root is its own parent, which ends the
    // recursion.
    if (parent != clean && !ensurePrivateFolder(parent))
        return false;
    // EEXIST counts as success, so a folder that another process makes after the check above is
    // accepted.
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || errno == EEXIST;
}

QString configFolder()
{
    return productFolder(xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")));
}

QString dataFolder()
{
    return productFolder(xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")));
}

} // namespace scrivlet::ProductFolders
