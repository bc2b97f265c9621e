/*
 * Stores the scripted colour scheme and accent, emitting changed() only if assignIfChanged()
 * returns true, after the member has its new value.
 */
#include "platform/fake/FakeDesktopAppearance.h"

#include "core/Observable.h"

namespace scrivlet {

void FakeDesktopAppearance::setColorScheme(ColorScheme scheme)
{
    if (assignIfChanged(m_colorScheme, scheme))
        emit changed();
}

void FakeDesktopAppearance::setAccentColor(std::optional<QColor> color)
{
    if (assignIfChanged(m_accentColor, color))
        emit changed();
}

} // namespace scrivlet
