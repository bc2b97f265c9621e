/*
 * Combines the palette id, the appearance mode and the desktop's look into one state and announces
 * when it changes. Setters, followed preferences and desktop signals all end in refresh(), which
 * compares a fresh snapshot with the last one, so setting the same value again emits nothing.
 */
#include "ui/Theme.h"

#include "model/Preferences.h"

namespace scrivlet {

Theme::Theme(std::unique_ptr<DesktopAppearance> desktop, QObject* parent)
    : QObject(parent)
{
    setDesktopAppearance(std::move(desktop));
}

Theme& Theme::shared()
{
    // Never destroyed: views may still resolve colours while the program shuts down.
    static Theme* const theme = new Theme(makeDesktopAppearance());
    return *theme;
}

void Theme::setThemeID(const QString& id)
{
    m_themeID = id;
    refresh();
}

void Theme::setAppearanceMode(AppearanceMode mode)
{
    m_appearanceMode = mode;
    refresh();
}

void Theme::follow(const Preferences& preferences)
{
    // Both values are stored before the single refresh, so a change to both is announced once.
    const auto take = [this, &preferences] {
        m_themeID = preferences.themeID();
        m_appearanceMode = preferences.appearanceMode();
        refresh();
    };
    take();
    connect(&preferences, &Preferences::changed, this, [take](Preferences::Setting setting) {
        if (setting == Preferences::Setting::ThemeID || setting == Preferences::Setting::AppearanceMode)
            take();
    });
}

Appearance Theme::appearance() const
{
    switch (m_appearanceMode) {
    case AppearanceMode::Light:
        return Appearance::Light;
    case AppearanceMode::Dark:
        return Appearance::Dark;
    case AppearanceMode::System:
        break;
    }
    return m_desktop->colorScheme() == DesktopAppearance::ColorScheme::PreferDark ? Appearance::Dark
                                                                                  : Appearance::Light;
}

QColor Theme::systemAccent() const
{
    return m_desktop->accentColor().value_or(QColor());
}

bool Theme::isCompositing() const
{
    return m_desktop->isCompositing();
}

void Theme::setDesktopAppearance(std::unique_ptr<DesktopAppearance> desktop)
{
    // The first call comes from the constructor and only records the starting state. The desktop
    // object must not be null, since taking the snapshot reads its accent colour.
    const bool first = m_desktop == nullptr;
    m_desktop = std::move(desktop);
    connect(m_desktop.get(), &DesktopAppearance::changed, this, &Theme::refresh);
    if (first)
        m_resolved = resolvedNow();
    else
        refresh();
}

Theme::Resolved Theme::resolvedNow() const
{
    return {m_themeID, m_appearanceMode, appearance(), systemAccent()};
}

void Theme::refresh()
{
    Resolved now = resolvedNow();
    if (now == m_resolved)
        return;
    // Stored before emitting, so a slot that causes another refresh is compared with the current
    // state and does not announce the same change again.
    m_resolved = std::move(now);
    emit changed();
}

} // namespace scrivlet
