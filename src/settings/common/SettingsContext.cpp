/*
 * Resolves the two optional services at each call: the pointer when one is set, otherwise the
 * system's own.
 */
#include "settings/common/SettingsContext.h"

#include "platform/Desktop.h"
#include "platform/DesktopOpener.h"

namespace scrivlet {

DesktopOpener& SettingsContext::desktopOpener() const
{
    return opener ? *opener : DesktopOpener::system();
}

Clipboard& SettingsContext::desktopClipboard() const
{
    return clipboard ? *clipboard : Desktop::system().clipboard;
}

} // namespace scrivlet
