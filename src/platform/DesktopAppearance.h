#pragma once

#include <QColor>
#include <QObject>

#include <memory>
#include <optional>

namespace scrivlet {

// What the desktop says about its look: whether the user prefers dark or light windows, the accent
// colour they picked, and whether a compositor draws translucent windows. Qt 6.4 asks the desktop
// for none of it, so the theme reads it here.
class DesktopAppearance : public QObject
{
    Q_OBJECT

public:
    enum class ColorScheme { NoPreference, PreferDark, PreferLight };

    using QObject::QObject;

    virtual ColorScheme colorScheme() const = 0;
    // In sRGB at full opacity; none when the desktop names no accent colour.
    virtual std::optional<QColor> accentColor() const = 0;
    // Whether windows with an alpha channel are drawn translucent. Asked each time a panel is shown,
    // so it may look at the desktop then.
    virtual bool isCompositing() const = 0;

signals:
    // After the colour scheme or the accent colour changed.
    void changed();
};

// The desktop's own: the settings portal for scheme and accent, the X server for the compositor.
// Without a portal the scheme has no preference and there is no accent.
std::unique_ptr<DesktopAppearance> makeDesktopAppearance();

} // namespace scrivlet
