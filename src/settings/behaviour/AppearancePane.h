#pragma once

#include <QList>
#include <QWidget>

namespace scrivlet {

class ModeOption;
class ThemeOption;
class ThemePreview;
struct SettingsContext;

// The Appearance pane: the appearance mode (Automatic, Light, Dark) and the colour palette, each
// written on a click, and a preview panel drawn in the stored palette.
class AppearancePane : public QWidget
{
    Q_OBJECT

public:
    explicit AppearancePane(SettingsContext& context, QWidget* parent = nullptr);

    const QList<ModeOption*>& modeOptions() const { return m_modes; }
    const QList<ThemeOption*>& themeOptions() const { return m_themes; }
    ThemePreview* preview() const { return m_preview; }

private:
    void showStoredChoices();

    SettingsContext& m_context;
    QList<ModeOption*> m_modes;
    QList<ThemeOption*> m_themes;
    ThemePreview* m_preview;
};

} // namespace scrivlet
