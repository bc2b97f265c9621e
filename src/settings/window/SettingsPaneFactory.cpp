/*
 * Maps a settings pane to the widget that shows it, building a new one on every call. A pane
 * without a case of its own gets a view with just its title.
 */
#include "settings/window/SettingsPaneFactory.h"

#include "settings/actions/ActionsPane.h"
#include "settings/behaviour/AppearancePane.h"
#include "settings/behaviour/AppsPane.h"
#include "settings/behaviour/GeneralPane.h"
#include "settings/behaviour/ShortcutsPane.h"
#include "settings/common/PaneLayout.h"
#include "settings/common/SettingsContext.h"
#include "settings/memory/MemoryPane.h"
#include "settings/memory/PrivacyPane.h"
#include "settings/models/ModelsPane.h"
#include "settings/providers/ProvidersPane.h"
#include "ui/PaneHeader.h"

#include <QVBoxLayout>

namespace scrivlet {

namespace {

// A pane whose settings are not built yet: its header alone.
QWidget* headerOnly(SettingsPane pane)
{
    // Made without a parent, like the panes below, so whoever receives it has to place it in a
    // layout or delete it.
    auto* view = new QWidget();
    QVBoxLayout* layout = makePaneLayout(view);
    layout->addWidget(new PaneHeader(title(pane), QString()));
    return view;
}

} // namespace

QWidget* makeSettingsPane(SettingsPane pane, SettingsContext& context)
{
    // There is no default label, which lets a compiler warn when a new pane is added to the enum
    // but not here.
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
    // Reached only when no case matched; the caller still gets a usable widget and not null.
    return headerOnly(pane);
}

} // namespace scrivlet
