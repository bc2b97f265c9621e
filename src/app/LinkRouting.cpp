/*
 * Turns link texts into window calls or a fix, one at a time in list order. Each text is parsed on
 * its own, so one that does not parse does not stop those after it.
 */
#include "app/LinkRouting.h"

#include "app/WindowManager.h"
#include "fix/FixCoordinator.h"
#include "model/ActionStore.h"
#include "shell/SchemeLink.h"

namespace scrivlet {

void openLinks(
    const QStringList& links, WindowManager& windows, const ActionStore& actions, FixCoordinator& coordinator)
{
    for (const QString& text : links) {
        const std::optional<SchemeLink> link = parseSchemeLink(text);
        if (!link)
            continue;
        switch (link->target) {
        case SchemeLink::Target::History:
            windows.showHistory();
            break;
        case SchemeLink::Target::Welcome:
            windows.showOnboarding();
            break;
        case SchemeLink::Target::Support:
            windows.showSupport();
            break;
        case SchemeLink::Target::Fix:
            // Goes through runFromLink and not through the run that the menu uses, so the
            // coordinator can tell a link's fix from a chosen one.
            if (const std::optional<WritingAction> fix = actions.action(QStringLiteral("fix")))
                coordinator.runFromLink(*fix);
            break;
        case SchemeLink::Target::Settings:
            windows.showSettings(link->pane);
            break;
        }
    }
}

} // namespace scrivlet
