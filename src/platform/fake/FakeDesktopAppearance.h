/*
 * Plays the desktop's look from three stored values that the getters return as they stand. The
 * scheme and accent setters can signal; the compositing one is a plain store.
 */
#pragma once

#include "platform/DesktopAppearance.h"

namespace scrivlet {

// A desktop whose look the test sets; each real change emits changed().
class FakeDesktopAppearance : public DesktopAppearance
{
    Q_OBJECT

public:
    using DesktopAppearance::DesktopAppearance;

    ColorScheme colorScheme() const override { return m_colorScheme; }
    std::optional<QColor> accentColor() const override { return m_accentColor; }
    bool isCompositing() const override { return m_compositing; }

    void setColorScheme(ColorScheme scheme);
    void setAccentColor(std::optional<QColor> color);
    // Emits nothing, so a test must make its code ask isCompositing() again.
    void setCompositing(bool compositing) { m_compositing = compositing; }

private:
    ColorScheme m_colorScheme = ColorScheme::NoPreference;
    std::optional<QColor> m_accentColor;
    bool m_compositing = false;
};

} // namespace scrivlet
