#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace scrivlet {

// The desktop's own accessibility settings, where the user can see and switch the accessibility
// bus.
class AccessibilitySettings
{
public:
    virtual ~AccessibilitySettings() = default;

    // Opens them when this desktop has a settings program we know; false when it has none (or it
    // could not be started).
    virtual bool open() = 0;

    // The program's own, made on first use.
    static AccessibilitySettings& system();
};

// A settings program and the fixed arguments that open its accessibility page.
struct SettingsProgram
{
    QString program;
    QStringList arguments;

    bool operator==(const SettingsProgram&) const = default;
};

// The settings program to start: the one of the running desktop ($XDG_CURRENT_DESKTOP, a
// ":"-separated list) when it is installed; none otherwise, however many other desktops' programs
// are installed. `isInstalled` tells whether a program name is found on the PATH.
std::optional<SettingsProgram> chooseAccessibilitySettingsProgram(
    const QString& currentDesktop, const std::function<bool(const QString&)>& isInstalled);

} // namespace scrivlet
