/*
 * Builds the appearance settings and keeps their marks in step with the preferences. A click only
 * writes to the preferences; their change signal then leads back to showStoredChoices, which marks
 * the options. A choice made elsewhere takes the same path, so the marks follow the stored values
 * and not the clicks.
 */
#include "settings/behaviour/AppearancePane.h"

#include "model/Preferences.h"
#include "settings/behaviour/AppearanceOptions.h"
#include "settings/behaviour/ThemeGrid.h"
#include "settings/behaviour/ThemePreview.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/SettingsContext.h"
#include "shell/AppState.h"
#include "ui/PaneHeader.h"
#include "ui/SectionLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace scrivlet {

AppearanceServices AppearanceServices::of(SettingsContext& context)
{
    return AppearanceServices {context.state.prefs()};
}

AppearancePane::AppearancePane(AppearanceServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    QVBoxLayout* layout = makePaneLayout(this);
    layout->addWidget(new PaneHeader(QStringLiteral("Appearance"),
        QStringLiteral("Light or dark, and the colors of every Scrivlet window and panel.")));

    layout->addWidget(new SectionLabel(QStringLiteral("Mode")));
    auto* modes = new QHBoxLayout();
    modes->setContentsMargins(4, 0, 0, 0);
    modes->setSpacing(16);
    // A reference to the preferences themselves, so the click handlers can hold it after the
    // constructor ends.
    Preferences& prefs = m_services.prefs;
    for (const AppearanceMode mode : allCases<AppearanceMode>()) {
        auto* option = new ModeOption(mode);
        connect(option, &QAbstractButton::clicked, this, [&prefs, mode] { prefs.setAppearanceMode(mode); });
        modes->addWidget(option, 0, Qt::AlignTop);
        m_modes.append(option);
    }
    modes->addStretch(1);
    layout->addLayout(modes);

    layout->addWidget(new SectionLabel(QStringLiteral("Theme")));
    auto* grid = new ThemeGrid();
    for (const ThemePalette& palette : ThemePalettes::all()) {
        auto* option = new ThemeOption(palette);
        // The handler keeps its own copy of the id, independent of the palette the loop is
        // visiting.
        const QString id = palette.id;
        connect(option, &QAbstractButton::clicked, this, [&prefs, id] { prefs.setThemeID(id); });
        grid->addCard(option);
        m_themes.append(option);
    }
    layout->addWidget(grid);

    layout->addWidget(new SectionLabel(QStringLiteral("Preview")));
    m_preview = new ThemePreview();
    layout->addWidget(m_preview);

    // Needs both lists filled, and sets the first marks, since the signal connected next reports
    // later changes only.
    showStoredChoices();
    connect(&prefs, &Preferences::changed, this, [this](Preferences::Setting setting) {
        if (setting == Preferences::Setting::AppearanceMode || setting == Preferences::Setting::ThemeID)
            showStoredChoices();
    });
}

// Sets every option and not just the new one, because nothing else unchecks the old one.
// setChecked doesn't emit clicked, so marking never writes back to the preferences.
void AppearancePane::showStoredChoices()
{
    const Preferences& prefs = m_services.prefs;
    for (ModeOption* option : m_modes)
        option->setChecked(option->mode() == prefs.appearanceMode());
    // Plain equality: an id no palette has marks none.
    for (ThemeOption* option : m_themes)
        option->setChecked(option->themePalette().id == prefs.themeID());
}

QStringList AppearancePage::keywords() const
{
    return {"theme", "dark", "light", "mode", "night", "color", "colour", "accent", "sepia", "look"};
}

} // namespace scrivlet
