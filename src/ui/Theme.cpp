#include "ui/Theme.h"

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

Appearance Theme::appearance() const
{
    switch (m_appearanceMode) {
    case AppearanceMode::light:
        return Appearance::light;
    case AppearanceMode::dark:
        return Appearance::dark;
    case AppearanceMode::system:
        break;
    }
    return m_desktop->colorScheme() == DesktopAppearance::ColorScheme::preferDark ? Appearance::dark
                                                                                  : Appearance::light;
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
    m_resolved = std::move(now);
    emit changed();
}

} // namespace scrivlet
