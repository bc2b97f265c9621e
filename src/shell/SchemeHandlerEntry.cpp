/*
 * Gets "scrivlet:" links opened by this program, either by leaving the work to an installed entry
 * or by writing an entry and a default-handler line of its own. registerSchemeHandler reads the
 * entry in the user's folder and in the others, then takes one of the two ways. When it writes,
 * the order is entry, mimeapps.list, index refresh, and the first failure ends the run with its
 * error. Both files are compared with the wanted bytes first, so a repeated run with nothing
 * changed writes neither.
 */
#include "shell/SchemeHandlerEntry.h"

#include "core/BuildSettings.h"
#include "core/StoredFile.h"
#include "platform/HandlerIndex.h"
#include "shell/Autostart.h"
#include "shell/InstalledCopy.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace scrivlet {
namespace {

const QString linkType = QStringLiteral("x-scheme-handler/scrivlet");
// Desktop entries and mimeapps.list are a few kilobytes; anything larger is not one.
constexpr qint64 largestEntrySize = 256 * 1024;
constexpr qint64 largestMimeappsSize = 1024 * 1024;

QString entryFileName()
{
    return QString::fromLatin1(build::desktopEntryId) + QStringLiteral(".desktop");
}

StoredFileContents readEntry(const QString& folder)
{
    return readStoredFile(QDir(folder).filePath(entryFileName()), largestEntrySize);
}

std::optional<FileWriteError> makeDefaultHandler(const QString& configFolder)
{
    const QString path = QDir(configFolder).filePath(QStringLiteral("mimeapps.list"));
    const StoredFileContents existing = readStoredFile(path, largestMimeappsSize);
    // A list that cannot be read is the user's to mend, never ours to overwrite.
    if (existing.kind == StoredFileContents::Kind::Unreadable)
        return std::nullopt;
    const QByteArray updated = withDefaultHandler(existing.bytes, linkType, entryFileName());
    if (existing.kind == StoredFileContents::Kind::Read && updated == existing.bytes)
        return std::nullopt;
    // A new list gets 0644; an existing one keeps its own permissions, since the write is handed
    // this mode. The mask drops the file-type bits: 0100600 becomes 0600.
    mode_t mode = 0644;
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        mode = status.st_mode & 07777;
    if (!QDir().mkpath(configFolder))
        return FileWriteError {
            FileWriteError::Kind::CannotCreate, QStringLiteral("Scrivlet could not make %1.").arg(configFolder)};
    return writeFileAtomically(path, updated, mode);
}

} // namespace

DesktopEntryPlaces DesktopEntryPlaces::current()
{
    DesktopEntryPlaces places;
    const QString applications = QStringLiteral("/applications");
    places.userApplications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + applications;
    // The standard locations include the user's own writable folder, which is skipped here so that
    // it isn't read a second time as one of the others.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (folder + applications != places.userApplications)
            places.otherApplications.append(folder + applications);
    }
    places.userConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return places;
}

QString execProgram(const QString& executable)
{
    // A path such as /opt/scrivlet/bin/scrivlet stays bare; one with a space, a quote or a percent
    // sign fails the match and is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:@~-]+$"));
    return plain.match(executable).hasMatch() ? executable : quotedExecArgument(executable);
}

QByteArray schemeHandlerEntry(const QString& executable)
{
    // Both values go into a single arg() call, so a "%2" inside the path isn't taken for the
    // second placeholder. %u has no digit, so arg() leaves it for the desktop to fill in.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Scrivlet\n"
                          "Comment=Fix your writing in any app\n"
                          "Exec=%1 %u\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "Categories=Utility;TextTools;\n"
                          "MimeType=x-scheme-handler/scrivlet;\n"
                          "StartupNotify=true\n"
                          "StartupWMClass=Scrivlet\n")
        .arg(execProgram(executable), QString::fromLatin1(build::desktopEntryId))
        .toUtf8();
}

QByteArray withDefaultHandler(const QByteArray& mimeappsList, const QString& mimeType, const QString& entryFileName)
{
    const QByteArray key = mimeType.toUtf8();
    const QByteArray wanted = key + '=' + entryFileName.toUtf8() + ';';
    QList<QByteArray> lines = mimeappsList.split('\n');
    // Text that ends in a newline splits into a last empty piece. Dropping it lets the final join
    // add exactly one newline back, so a list that already has the wanted line comes out byte for
    // byte the same and the caller skips the write.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    qsizetype group = -1;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QByteArray line = lines.at(index).trimmed();
        if (line.startsWith('[')) {
            // The next header ends the search, so the same key under another group, such as [Added
            // Associations], is left alone.
            if (group >= 0)
                break;
            if (line == "[Default Applications]")
                group = index;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (group >= 0 && equals > 0 && line.left(equals).trimmed() == key) {
            lines[index] = wanted;
            return lines.join('\n') + '\n';
        }
    }
    // The group exists without the key: the new line goes directly under its header, which keeps
    // it inside the group whatever follows.
    if (group >= 0)
        lines.insert(group + 1, wanted);
    else {
        // A blank line sets the new group off from earlier text; an empty list starts with the
        // header itself.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QByteArray());
        lines.append("[Default Applications]");
        lines.append(wanted);
    }
    return lines.join('\n') + '\n';
}

std::optional<FileWriteError> registerSchemeHandler(
    const QString& executable, const DesktopEntryPlaces& places, HandlerIndex& index)
{
    const QString ownPath = QDir(places.userApplications).filePath(entryFileName());
    const StoredFileContents own = readEntry(places.userApplications);
    bool installed = own.kind == StoredFileContents::Kind::Read && isInstalledEntry(own.bytes);
    for (const QString& folder : places.otherApplications) {
        const StoredFileContents entry = readEntry(folder);
        installed = installed || (entry.kind == StoredFileContents::Kind::Read && isInstalledEntry(entry.bytes));
    }

    if (installed) {
        // Nothing of ours hides the installed entry: the user's folder has no entry, or the one
        // there is itself an installed copy's.
        if (own.kind == StoredFileContents::Kind::Missing || isInstalledEntry(own.bytes))
            return std::nullopt;
        if (const std::optional<FileWriteError> failed = removeStoredFile(ownPath))
            return failed;
        index.refresh(places.userApplications);
        return std::nullopt;
    }

    const QByteArray entry = schemeHandlerEntry(executable);
    const bool changed = own.kind != StoredFileContents::Kind::Read || own.bytes != entry;
    if (changed) {
        if (!QDir().mkpath(places.userApplications))
            return FileWriteError {FileWriteError::Kind::CannotCreate,
                QStringLiteral("Scrivlet could not make %1.").arg(places.userApplications)};
        if (const std::optional<FileWriteError> failed = writeFileAtomically(ownPath, entry, 0644))
            return failed;
    }
    // Runs even when the entry was unchanged, because the list can change independently. Coming
    // after the entry's write, it doesn't name an entry that failed to be written.
    if (const std::optional<FileWriteError> failed = makeDefaultHandler(places.userConfig))
        return failed;
    if (changed || !index.lists(places.userApplications, linkType, entryFileName()))
        index.refresh(places.userApplications);
    return std::nullopt;
}

} // namespace scrivlet
