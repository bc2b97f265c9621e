/*
 * Holds one shared page object for each settings pane and finds a page by its pane. The pages are
 * function-local statics, made on the first call and kept until the program ends, so callers may
 * hold on to the pointers and references.
 */
#include "settings/window/SettingsPages.h"

#include "settings/actions/ActionsPane.h"
#include "settings/behaviour/AppearancePane.h"
#include "settings/behaviour/AppsPane.h"
#include "settings/behaviour/GeneralPane.h"
#include "settings/behaviour/ShortcutsPane.h"
#include "settings/memory/MemoryPane.h"
#include "settings/memory/PrivacyPane.h"
#include "settings/models/ModelsPane.h"
#include "settings/providers/ProvidersPane.h"

namespace scrivlet {

const QList<const SettingsPage*>& settingsPages()
{
    static const GeneralPage general;
    static const AppearancePage appearance;
    static const ShortcutsPage shortcuts;
    static const ActionsPage actions;
    static const MemoryPage memory;
    static const ModelsPage models;
    static const ProvidersPage providers;
    static const AppsPage apps;
    static const PrivacyPage privacy;
    // The order here is the order of the sidebar's rows.
    static const QList<const SettingsPage*> pages {
        &general, &appearance, &shortcuts, &actions, &memory, &models, &providers, &apps, &privacy};
    return pages;
}

const SettingsPage& settingsPage(SettingsPane pane)
{
    for (const SettingsPage* page : settingsPages()) {
        if (page->pane() == pane)
            return *page;
    }
    // A pane without a page gets the first one, General, so the returned reference is always
    // valid.
    return *settingsPages().first();
}

} // namespace scrivlet
