#include "platform/AccessibilitySettings.h"

#include "platform/linux/DesktopAccessibilitySettings.h"

namespace scrivlet {
namespace {

struct KnownSettingsProgram
{
    // $XDG_CURRENT_DESKTOP names of the desktops the program belongs to.
    QStringList desktops;
    SettingsProgram program;
};

const QList<KnownSettingsProgram>& knownSettingsPrograms()
{
    static const QList<KnownSettingsProgram> programs {
        {{QStringLiteral("GNOME"), QStringLiteral("Budgie"), QStringLiteral("Unity"), QStringLiteral("Pantheon")},
            {QStringLiteral("gnome-control-center"), {QStringLiteral("universal-access")}}},
        {{QStringLiteral("KDE")}, {QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")}}},
        {{QStringLiteral("KDE")}, {QStringLiteral("systemsettings5"), {QStringLiteral("kcm_access")}}},
        {{QStringLiteral("X-Cinnamon"), QStringLiteral("Cinnamon")},
            {QStringLiteral("cinnamon-settings"), {QStringLiteral("accessibility")}}},
        {{QStringLiteral("XFCE")}, {QStringLiteral("xfce4-accessibility-settings"), {}}},
        {{QStringLiteral("MATE")}, {QStringLiteral("mate-at-properties"), {}}},
    };
    return programs;
}

} // namespace

std::optional<SettingsProgram> chooseAccessibilitySettingsProgram(
    const QString& currentDesktop, const std::function<bool(const QString&)>& isInstalled)
{
    // Another desktop's settings program opens on the wrong desktop, where it may show nothing at
    // all (KDE's settings outside KDE): only the running desktop's own is started.
    for (const QString& desktop : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const KnownSettingsProgram& known : knownSettingsPrograms()) {
            if (known.desktops.contains(desktop, Qt::CaseInsensitive) && isInstalled(known.program.program))
                return known.program;
        }
    }
    return std::nullopt;
}

AccessibilitySettings& AccessibilitySettings::system()
{
    static DesktopAccessibilitySettings settings;
    return settings;
}

} // namespace scrivlet
