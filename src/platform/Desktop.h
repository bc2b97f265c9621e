#pragma once

#include "platform/Accessibility.h"
#include "platform/Clipboard.h"
#include "platform/GlobalShortcuts.h"
#include "platform/Keyboard.h"
#include "platform/KeyboardHold.h"
#include "platform/Workspace.h"

namespace scrivlet {

// The desktop services the fix pipeline works through, as one set: the real desktop's
// (`Desktop::system()`), or the scriptable fakes of platform/fake/ (FakeDesktop) in tests.
struct Desktop
{
    GlobalShortcuts& shortcuts;
    Keyboard& keyboard;
    KeyboardHold& keyboardHold;
    Clipboard& clipboard;
    Workspace& workspace;
    Accessibility& accessibility;

    // The running desktop's services (X11, the accessibility bus), made on first use on the main
    // thread after the QGuiApplication, and kept for the life of the program. Ask for it at
    // start-up: focus tracking begins then.
    static Desktop& system();
};

} // namespace scrivlet
