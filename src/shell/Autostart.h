#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// Why the autostart entry could not be changed. The message is for the user.
struct AutostartError
{
    enum class Kind { CannotWrite, CannotRemove };
    Kind kind;
    QString message;

    bool operator==(const AutostartError&) const = default;
};

struct DesktopEntryPlaces;

// Starts Scrivlet when the user logs in (true) or stops doing so (false), through the XDG autostart
// entry $XDG_CONFIG_HOME/autostart/<our desktop-entry id>.desktop, which starts loginProgram().
// None on success, including when nothing needed to change.
std::optional<AutostartError> setLaunchAtLogin(bool enabled);
// Whether that autostart entry exists and is not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false).
bool launchesAtLogin();
bool launchesAtLogin(const QString& autostartFolder);

// When the program starts at login, makes the entry start `executable` (a moved copy) instead.
std::optional<AutostartError> moveAutostartTo(const QString& executable);
std::optional<AutostartError> moveAutostartTo(const QString& executable, const QString& autostartFolder);

// The program file an autostart entry starts: the AppImage ($APPIMAGE) when run as one (its own
// file lives only in a temporary mount), else this executable.
QString launchExecutable();

// The program login starts: the installed copy's once there is one (installedProgram), so that a
// build or another copy run now and then does not take login over; else `running`.
QString loginProgram(const DesktopEntryPlaces& places, const QString& running);

// Done at every start: while the program starts at login, the entry keeps starting a program that
// is there, the installed copy's once there is one. An entry that names another program while an
// installed copy exists, or a program that is gone, is made to start loginProgram(); nothing is
// written otherwise.
std::optional<AutostartError> keepAutostartCurrent();
std::optional<AutostartError> keepAutostartCurrent(
    const QString& autostartFolder, const DesktopEntryPlaces& places, const QString& running);

// The same on a given autostart folder and executable.
std::optional<AutostartError> setLaunchAtLogin(bool enabled, const QString& autostartFolder, const QString& executable);
QString autostartFilePath(const QString& autostartFolder);

// The autostart entry that starts `executable`.
QByteArray autostartEntry(const QString& executable);
// One argument of an Exec= line, quoted and escaped so that a desktop-entry reader gets back
// exactly `argument`.
QString quotedExecArgument(const QString& argument);

} // namespace scrivlet
