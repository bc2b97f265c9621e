/*
 * Maps each settings pane to a newly made widget, handing the shared context to the pane's
 * constructor. A value without a case of its own gets a page with just its title.
 */
#include "settings/SettingsPaneFactory.h"

#include "settings/ActionsPane.h"
#include "settings/AppearancePane.h"
#include "settings/AppsPane.h"
#include "settings/GeneralPane.h"
#include "settings/MemoryPane.h"
#include "settings/ModelsPane.h"
#include "settings/PaneLayout.h"
#include "settings/PrivacyPane.h"
#include "settings/ProvidersPane.h"
#include "settings/SettingsContext.h"
#include "settings/ShortcutsPane.h"
#include "ui/PaneHeader.h"

#include <QVBoxLayout>

namespace scrivlet {

namespace {

// A pane whose settings are not built yet: its header alone.
QWidget* headerOnly(SettingsPane pane)
{
    auto* view = new QWidget();
    QVBoxLayout* layout = makePaneLayout(view);
    layout->addWidget(new PaneHeader(title(pane), QString()));
    return view;
}

} // namespace

// The widget has no parent yet, so the caller must place it in a parent or delete it.
QWidget* makeSettingsPane(SettingsPane pane, SettingsContext& context)
{
    // There is no default label, so a compiler that checks enum switches can point out a pane
    // added to the enum but not here.
    switch (pane) {
    case SettingsPane::General:
        return new GeneralPane(context);
    case SettingsPane::Appearance:
        return new AppearancePane(context);
    case SettingsPane::Shortcuts:
        return new ShortcutsPane(context);
    case SettingsPane::Apps:
        return new AppsPane(context);
    case SettingsPane::Models:
        return new ModelsPane(context);
    case SettingsPane::Providers:
        return new ProvidersPane(context);
    case SettingsPane::Actions:
        return new ActionsPane(context);
    case SettingsPane::Memory:
        return new MemoryPane(context);
    case SettingsPane::Privacy:
        return new PrivacyPane(context);
    }
    return headerOnly(pane);
}

} // namespace scrivlet
