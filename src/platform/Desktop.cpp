/*
 * Builds the X11 and accessibility-bus services on the first call and hands later callers the same
 * set. The statics are initialised top to bottom, and later ones use earlier ones, so their order
 * matters.
 */
#include "platform/Desktop.h"

#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "platform/linux/X11Keyboard.h"
#include "platform/linux/X11KeyboardHold.h"
#include "platform/linux/X11Workspace.h"

#include <QGuiApplication>

namespace scrivlet {

Desktop& Desktop::system()
{
    // Parented to the application so they go before Qt's own objects on exit.
    static X11GlobalShortcuts* shortcuts = new X11GlobalShortcuts(qGuiApp);
    static X11Keyboard keyboard;
    // The initialiser runs once, so the hold is attached to the shortcuts once; `shortcuts` must
    // already exist here.
    static X11KeyboardHold* keyboardHold = [] {
        auto* hold = new X11KeyboardHold(qGuiApp);
        shortcuts->setKeyboardHold(hold);
        return hold;
    }();
    static QtClipboard* clipboard = new QtClipboard(qGuiApp);
    static X11Workspace workspace;
    static AtspiAccessibility* accessibility = new AtspiAccessibility(qGuiApp);
    static Desktop desktop {*shortcuts, keyboard, *keyboardHold, *clipboard, workspace, *accessibility};
    return desktop;
}

} // namespace scrivlet
