#pragma once

#include "model/PreferenceChoices.h"
#include "platform/DesktopAppearance.h"
#include "ui/ThemeColor.h"

#include <QObject>

#include <memory>

namespace scrivlet {

// What every colour of the program is resolved against: the palette id, the look (the user's
// appearance mode, or the desktop's preference under `system`) and the desktop's accent colour.
// It follows the two preferences (follow()); views repaint when `changed` is emitted.
class Preferences;

class Theme : public QObject
{
    Q_OBJECT

public:
    explicit Theme(std::unique_ptr<DesktopAppearance> desktop, QObject* parent = nullptr);

    // The program's theme, following the desktop's own appearance; created on first use, kept.
    static Theme& shared();

    QString themeID() const { return m_themeID; }
    void setThemeID(const QString& id);

    AppearanceMode appearanceMode() const { return m_appearanceMode; }
    void setAppearanceMode(AppearanceMode mode);

    // Takes the preferences' palette id and appearance mode now and whenever they change.
    void follow(const Preferences& preferences);

    // The look in force: the mode's own, or the desktop's preference (light without one).
    Appearance appearance() const;
    // The desktop's accent colour; invalid when it names none (colours then use the fallback blue).
    QColor systemAccent() const;
    // Whether translucent windows are drawn translucent now.
    bool isCompositing() const;

    // Replaces where the desktop's look comes from (tests give a scripted one).
    void setDesktopAppearance(std::unique_ptr<DesktopAppearance> desktop);
    DesktopAppearance& desktopAppearance() const { return *m_desktop; }

signals:
    // After any change that can change a resolved colour or the palette in use.
    void changed();

private:
    struct Resolved
    {
        QString themeID;
        AppearanceMode mode = AppearanceMode::System;
        Appearance appearance = Appearance::Light;
        QColor accent;
        bool operator==(const Resolved&) const = default;
    };
    Resolved resolvedNow() const;
    // Takes the inputs as they are now and notifies when that changed anything.
    void refresh();

    std::unique_ptr<DesktopAppearance> m_desktop;
    QString m_themeID = QStringLiteral("sky");
    AppearanceMode m_appearanceMode = AppearanceMode::System;
    Resolved m_resolved;
};

} // namespace scrivlet
