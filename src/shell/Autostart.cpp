/*
 * Writes, reads and removes the desktop entry that starts the program at login. That file is the
 * only state: nothing is cached, so every question reads the disk again. The overloads without a
 * folder fill in the user's autostart folder, and where needed the program, then call the ones
 * that hold the logic. moveAutostartTo and keepAutostartCurrent ask launchesAtLogin first, so
 * neither turns login start on for a user who has it off.
 */
#include "shell/Autostart.h"

#include "core/AtomicFile.h"
#include "core/BuildSettings.h"
#include "core/StoredFile.h"
#include "shell/InstalledCopy.h"
#include "shell/SchemeHandlerEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace scrivlet {
namespace {

// An entry we wrote is a few hundred bytes; anything past this is not one.
constexpr qint64 autostartEntryLimit = 64 * 1024;

// GenericConfigLocation is the configuration folder shared by all programs, without an application
// name added; desktops look for autostart entries there.
QString defaultAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString turnOnFailure(const QString& reason)
{
    return QStringLiteral("Scrivlet could not be set to open at login. %1").arg(reason);
}

} // namespace

// Works in two passes whose order matters, because a reader undoes them in reverse. The path
// /opt/a$b first becomes "/opt/a\$b" in quotes, then "/opt/a\\$b" in the file. A backslash in the
// argument itself ends up as four: two from the quoting, each doubled by the escaping.
QString quotedExecArgument(const QString& argument)
{
    // Quoting rules of an Exec argument: inside double quotes, ", `, $ and \ take a backslash; "%"
    // is doubled so that it is no field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar character : argument) {
        if (character == QLatin1Char('"') || character == QLatin1Char('`') || character == QLatin1Char('$')
            || character == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (character == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += character;
    }
    quoted += QLatin1Char('"');

    // Readers undo the string escapes of the value before the quoting, so each backslash is
    // written twice and line breaks and tabs as escapes.
    QString escaped;
    for (const QChar character : std::as_const(quoted)) {
        switch (character.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

QByteArray autostartEntry(const QString& executable)
{
    // One arg() call fills the only placeholder, and Qt does not scan the inserted text again, so
    // a percent sign in the path stays as quotedExecArgument wrote it.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Scrivlet\n"
                                         "Comment=Fix your writing in any app\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(quotedExecArgument(executable));
    return entry.toUtf8();
}

QString autostartFilePath(const QString& autostartFolder)
{
    return autostartFolder + QLatin1Char('/') + QLatin1String(build::desktopEntryId) + QStringLiteral(".desktop");
}

std::optional<AutostartError> setLaunchAtLogin(bool enabled, const QString& autostartFolder, const QString& executable)
{
    const QString path = autostartFilePath(autostartFolder);
    if (enabled) {
        const QByteArray entry = autostartEntry(executable);
        // The comparison covers the whole file. An entry that already matches is not rewritten,
        // while one switched off by Hidden=true differs and is replaced, which turns it on again.
        // A file that is missing or cannot be read counts as different too.
        const StoredFileContents existing = readStoredFile(path, autostartEntryLimit);
        if (existing.kind == StoredFileContents::Kind::Read && existing.bytes == entry)
            return std::nullopt;
        // Must come before the write, which needs the folder. mkpath also creates missing parents
        // and succeeds when the folder is already there.
        if (!QDir().mkpath(autostartFolder))
            return AutostartError {AutostartError::Kind::CannotWrite,
                turnOnFailure(QStringLiteral("The folder “%1” could not be created.").arg(autostartFolder))};
        if (const std::optional<FileWriteError> failure = writeFileAtomically(path, entry, 0600))
            return AutostartError {AutostartError::Kind::CannotWrite, turnOnFailure(failure->message)};
        return std::nullopt;
    }

    // exists() follows links and is false for a dangling one, so the link is asked about
    // separately; otherwise it would be left behind. With nothing at the path, turning off is
    // already done and counts as success.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return std::nullopt;
    QFile file(path);
    if (!file.remove())
        return AutostartError {AutostartError::Kind::CannotRemove,
            QStringLiteral("Scrivlet could not stop opening at login: “%1” could not be removed (%2).")
                .arg(path, file.errorString())};
    return std::nullopt;
}

QString launchExecutable()
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty())
        return appImage;
    return QCoreApplication::applicationFilePath();
}

QString loginProgram(const DesktopEntryPlaces& places, const QString& running)
{
    return installedProgram(places).value_or(running);
}

std::optional<AutostartError> setLaunchAtLogin(bool enabled)
{
    return setLaunchAtLogin(
        enabled, defaultAutostartFolder(), loginProgram(DesktopEntryPlaces::current(), launchExecutable()));
}

// If the entry starts /old/app and the installed copy is /opt/app, the entry is rewritten to
// /opt/app. With no installed copy, /old/app stays as long as it can be started; once it cannot,
// `running` takes its place.
std::optional<AutostartError> keepAutostartCurrent(
    const QString& autostartFolder, const DesktopEntryPlaces& places, const QString& running)
{
    if (!launchesAtLogin(autostartFolder))
        return std::nullopt;
    const StoredFileContents entry = readStoredFile(autostartFilePath(autostartFolder), autostartEntryLimit);
    const std::optional<QString> starts = entryProgram(entry.bytes);
    const std::optional<QString> installed = installedProgram(places);
    // An entry from which no program can be read is treated like one whose program is gone.
    const bool gone = !starts || !isStartableProgram(*starts);
    if (!gone && (!installed || *installed == *starts))
        return std::nullopt;
    return setLaunchAtLogin(true, autostartFolder, installed.value_or(running));
}

std::optional<AutostartError> keepAutostartCurrent()
{
    return keepAutostartCurrent(defaultAutostartFolder(), DesktopEntryPlaces::current(), launchExecutable());
}

bool launchesAtLogin(const QString& autostartFolder)
{
    // Read at every start and every show of the settings: only a regular file of a sensible size.
    const StoredFileContents contents = readStoredFile(autostartFilePath(autostartFolder), autostartEntryLimit);
    // A missing, oversized or unreadable entry counts as off.
    if (contents.kind != StoredFileContents::Kind::Read)
        return false;
    // Desktops switch an entry off by these keys rather than by removing it.
    bool inEntry = false;
    for (const QByteArray& rawLine : contents.bytes.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            // Only keys of the main group count; any other group header ends it, so a Hidden key
            // in an action's group has no effect.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Passes over blank lines, lines without "=" and lines that start with it. A commented
        // "#Hidden=true" gets past this test, but its key "#Hidden" matches nothing below.
        if (!inEntry || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // Either key is enough to switch the entry off, and the match is exact, including case.
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    // An entry that has neither key is on.
    return true;
}

// Takes the executable as given and does not consult the installed copy, unlike
// keepAutostartCurrent.
std::optional<AutostartError> moveAutostartTo(const QString& executable, const QString& autostartFolder)
{
    if (!launchesAtLogin(autostartFolder))
        return std::nullopt;
    return setLaunchAtLogin(true, autostartFolder, executable);
}

std::optional<AutostartError> moveAutostartTo(const QString& executable)
{
    return moveAutostartTo(executable, defaultAutostartFolder());
}

bool launchesAtLogin()
{
    return launchesAtLogin(defaultAutostartFolder());
}

} // namespace scrivlet
