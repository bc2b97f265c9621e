#include "platform/linux/DpkgDatabase.h"

#include "core/StoredFile.h"

#include <QDir>

namespace scrivlet {
namespace {

// A package's list holds one line per file; a large package has a few megabytes of them.
constexpr qint64 largestListSize = 64 * 1024 * 1024;

} // namespace

DpkgDatabase::DpkgDatabase(QString infoFolder)
    : m_infoFolder(std::move(infoFolder))
{ }

bool DpkgDatabase::holds(const QString& package, const QString& path) const
{
    const QDir info(m_infoFolder);
    const QStringList lists
        = info.entryList({package + QStringLiteral(".list"), package + QStringLiteral(":*.list")}, QDir::Files);
    const QByteArray wanted = QDir::cleanPath(path).toUtf8();
    for (const QString& name : lists) {
        const StoredFileContents list = readStoredFile(info.filePath(name), largestListSize);
        if (list.kind == StoredFileContents::Kind::Read && list.bytes.split('\n').contains(wanted))
            return true;
    }
    return false;
}

PackageDatabase& PackageDatabase::system()
{
    static DpkgDatabase database;
    return database;
}

} // namespace scrivlet
