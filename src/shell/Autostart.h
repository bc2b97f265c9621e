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

// Starts Scrivlet when the user logs in (true) or stops doing so (false), through the XDG autostart
// entry $XDG_CONFIG_HOME/autostart/<our desktop-entry id>.desktop, which starts this executable.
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

// The same on a given autostart folder and executable.
std::optional<AutostartError> setLaunchAtLogin(bool enabled, const QString& autostartFolder, const QString& executable);
QString autostartFilePath(const QString& autostartFolder);

// The autostart entry that starts `executable`.
QByteArray autostartEntry(const QString& executable);
// One argument of an Exec= line, quoted and escaped so that a desktop-entry reader gets back
// exactly `argument`.
QString quotedExecArgument(const QString& argument);

} // namespace scrivlet
