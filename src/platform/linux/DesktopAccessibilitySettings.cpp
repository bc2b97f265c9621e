/*
 * Picks a settings program from the current desktop's name and the executables found on the search
 * path, then starts it detached; false means none was chosen or starting it failed.
 */
#include "platform/linux/DesktopAccessibilitySettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace scrivlet {

bool DesktopAccessibilitySettings::open()
{
    const std::optional<SettingsProgram> program
        = chooseAccessibilitySettingsProgram(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
            [](const QString& name) { return !QStandardPaths::findExecutable(name).isEmpty(); });
    if (!program)
        return false;
    return QProcess::startDetached(QStandardPaths::findExecutable(program->program), program->arguments);
}

} // namespace scrivlet
