#pragma once

#include "settings/common/SettingsPage.h"

#include <QList>
#include <QWidget>

namespace scrivlet {

class ModeOption;
class Preferences;
class ThemeOption;
class ThemePreview;
struct SettingsContext;

// What the Appearance pane reads and changes: the preferences.
struct AppearanceServices
{
    Preferences& prefs;

    static AppearanceServices of(SettingsContext& context);
};

// The Appearance pane: the appearance mode (Automatic, Light, Dark) and the colour palette, each
// written on a click, and a preview panel drawn in the stored palette.
class AppearancePane : public QWidget
{
    Q_OBJECT

public:
    explicit AppearancePane(AppearanceServices services, QWidget* parent = nullptr);

    const QList<ModeOption*>& modeOptions() const { return m_modes; }
    const QList<ThemeOption*>& themeOptions() const { return m_themes; }
    ThemePreview* preview() const { return m_preview; }

private:
    void showStoredChoices();

    AppearanceServices m_services;
    QList<ModeOption*> m_modes;
    QList<ThemeOption*> m_themes;
    ThemePreview* m_preview;
};

// The Appearance pane as the settings window lists it.
class AppearancePage final : public SettingsPage
{
public:
    SettingsPane pane() const override { return SettingsPane::Appearance; }
    QString title() const override { return QStringLiteral("Appearance"); }
    QString symbol() const override { return QStringLiteral("paintpalette.fill"); }
    QString colorHex() const override { return QStringLiteral("E0699A"); }
    QStringList keywords() const override;
    QWidget* makeWidget(SettingsContext& context) const override
    {
        return new AppearancePane(AppearanceServices::of(context));
    }
};

} // namespace scrivlet
