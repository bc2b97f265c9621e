#pragma once

#include <Qt>

class QWidget;

namespace scrivlet {

// Gives `control` the keyboard after an edit on a pane replaced the control that had it (a chip
// rebuilt, a row deleted, a detail shown for a new selection): on a later turn, once the new rows
// and detail are in place, so the keyboard stays where the user works instead of passing on to
// the window's first control. A field gets its whole text selected, so what is typed next
// replaces it. With Tab's reason (unless told) a painted button shows its focus and takes Space
// and Return. Nothing happens when the control is gone by then.
void landKeyboardOn(QWidget* control, Qt::FocusReason reason = Qt::TabFocusReason);

} // namespace scrivlet
