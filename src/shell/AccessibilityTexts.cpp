#include "shell/AccessibilityTexts.h"

namespace scrivlet {

QString AccessibilityAlert::message()
{
    return QStringLiteral("Allow Scrivlet to read your selection");
}

QString AccessibilityAlert::informativeText()
{
    // Linux has no per-app permission: the desktop's accessibility bus is on for every app or
    // for none, and apps only join it when they start.
    return QStringLiteral(
               "Linux needs the accessibility switch on before any app can read the text you select and put the fixed "
               "version back. Scrivlet only uses it when you press a shortcut.\n\n"
               "Scrivlet can turn on the desktop’s accessibility switch for you. ")
        + restartNote();
}

QString AccessibilityAlert::allowButton()
{
    return QStringLiteral("Turn On Accessibility");
}

QString AccessibilityAlert::notNowButton()
{
    return QStringLiteral("Not Now");
}

QString AccessibilityAlert::restartNote()
{
    return QStringLiteral("Apps that were already open must be restarted before Scrivlet can read them.");
}

QString AccessibilityAlert::busUnavailable()
{
    return QStringLiteral(
        "The accessibility bus is not available, so Scrivlet copies your selection and pastes the result instead.");
}

QString AccessibilityAlert::busUnavailableTitle()
{
    return QStringLiteral("Accessibility Bus Not Available");
}

} // namespace scrivlet
