#include "app/DesktopFixCoordinator.h"

#include "app/DesktopFixFeedback.h"
#include "app/DesktopFixPanels.h"
#include "fix/TextBridge.h"
#include "model/Preferences.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "shell/AppState.h"
#include "ui/KeyboardHandover.h"

#include <QApplication>

namespace scrivlet {

FixCoordinator& desktopFixCoordinator()
{
    // Made once and never released: panels and tasks may still refer to it while
    // the program ends.
    static FixCoordinator* coordinator = [] {
        AppState& state = AppState::shared();
        Desktop& desktop = Desktop::system();
        // Our windows that open over the app in answer to a shortcut take the keyboard with what
        // was typed since.
        auto* handover = new KeyboardHandover(desktop, qApp);
        auto* panels = new DesktopFixPanels(
            state.actions(), state.prefs(),
            [&state]() -> std::optional<EngineDescription> {
                const std::optional<EngineChoice>& choice = state.prefs().defaultEngine();
                if (!choice || !state.isUsable(*choice))
                    return std::nullopt;
                return state.describe(*choice);
            },
            handover);
        return new FixCoordinator(
            FixCoordinator::Services {state, TextBridge::shared(), desktop.workspace, desktop.clipboard,
                HotKeyCenter::shared(), *new DesktopFixFeedback(handover), *panels, EventSounds::system(),
                SleepInhibitor::system(), [&state](const EngineChoice& choice) { return state.makeEngine(choice); }});
    }();
    return *coordinator;
}

} // namespace scrivlet
