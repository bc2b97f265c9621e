/*
 * Gives the context's own opener when set, else the system one.
 */
#include "settings/SettingsContext.h"

#include "platform/DesktopOpener.h"

namespace scrivlet {

DesktopOpener& SettingsContext::desktopOpener() const
{
    return opener ? *opener : DesktopOpener::system();
}

} // namespace scrivlet
