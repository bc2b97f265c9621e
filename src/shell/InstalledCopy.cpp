/*
 * Finds the program that an installed copy's desktop entry starts. The search goes through the
 * user's folder and then the others, reads the entry named after our id in each, and takes it only
 * if it has the version key. Its Exec= value is then cut down to the program path, which must name
 * a file that can be started.
 */
#include "shell/InstalledCopy.h"

#include "core/BuildSettings.h"
#include "core/DesktopEntryGroup.h"
#include "core/StoredFile.h"

#include <QDir>
#include <QFileInfo>

namespace scrivlet {
namespace {

// Desktop entries are a few kilobytes; anything larger is not one.
constexpr qint64 largestEntrySize = 256 * 1024;

const QString versionKey = QStringLiteral("X-Scrivlet-Version");

// The first argument of an Exec= value: quoted (", `, $ and \ escaped by a backslash inside) or up
// to the first space, "%%" read as "%".
QString firstArgument(const QString& exec)
{
    QString program;
    if (exec.startsWith(QLatin1Char('"'))) {
        // Index 1 skips the opening quote. The loop ends at the closing quote or the end of the
        // text, so "/opt/my apps/x" %U in quotes gives /opt/my apps/x.
        for (qsizetype index = 1; index < exec.size() && exec.at(index) != QLatin1Char('"'); ++index) {
            if (exec.at(index) == QLatin1Char('\\') && index + 1 < exec.size())
                ++index;
            program += exec.at(index);
        }
    } else {
        program = exec.section(QLatin1Char(' '), 0, 0);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

std::optional<QString> programOf(const QHash<QString, QString>& keys)
{
    const auto exec = keys.constFind(QStringLiteral("Exec"));
    if (exec == keys.constEnd())
        return std::nullopt;
    return firstArgument(*exec);
}

} // namespace

bool isInstalledEntry(const QByteArray& entry)
{
    return desktopEntryGroup(entry).contains(versionKey);
}

std::optional<QString> entryProgram(const QByteArray& entry)
{
    return programOf(desktopEntryGroup(entry));
}

bool isStartableProgram(const QString& path)
{
    const QFileInfo file(path);
    // A bare command name is refused, since it would otherwise be looked up in the current folder.
    return file.isAbsolute() && file.isFile() && file.isExecutable();
}

std::optional<QString> installedProgram(const DesktopEntryPlaces& places)
{
    const QString fileName = QString::fromLatin1(build::desktopEntryId) + QStringLiteral(".desktop");
    QStringList folders {places.userApplications};
    folders += places.otherApplications;
    for (const QString& folder : std::as_const(folders)) {
        const StoredFileContents entry = readStoredFile(QDir(folder).filePath(fileName), largestEntrySize);
        if (entry.kind != StoredFileContents::Kind::Read)
            continue;
        const QHash<QString, QString> keys = desktopEntryGroup(entry.bytes);
        if (!keys.contains(versionKey))
            continue;
        // An entry whose program is gone does not end the search; a later folder may still hold a
        // working copy.
        const std::optional<QString> program = programOf(keys);
        if (program && isStartableProgram(*program))
            return program;
    }
    return std::nullopt;
}

} // namespace scrivlet
