#pragma once

class QWidget;

namespace scrivlet {

// The mouse wheel scrolls the page: a pop-up button, slider or stepper turns with the wheel only
// when the user meant it: the keyboard put the focus in it (Tab, Shift+Tab, a shortcut) and the
// wheel starts over it. A wheel that starts anywhere else (one that scrolls the page, which may
// bring the control under the pointer) or a click anywhere else ends the keyboard's claim until
// the keyboard comes back to the control. Otherwise the wheel goes on to what holds the control,
// the scroll area round the page, as if it were not there. The wheel never gives such a control
// the focus either. For the whole program, from the first call on; later calls change nothing.
void keepWheelForScrolling();

// Whether the wheel turns `control` now (a control of another kind: whether the rule above leaves
// it alone).
bool takesWheel(const QWidget* control);

} // namespace scrivlet
