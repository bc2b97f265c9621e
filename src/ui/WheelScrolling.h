#pragma once

class QWidget;

namespace scrivlet {

// The mouse wheel scrolls the page: a pop-up button, slider or stepper turns with the wheel only
// while it holds a focus the keyboard gave it (Tab, Shift+Tab, a shortcut); otherwise the wheel
// goes on to what holds it, the scroll area round the page, as if the control were not there. The
// wheel never gives such a control the focus either. For the whole program, from the first call
// on; later calls change nothing.
void keepWheelForScrolling();

// Whether the wheel turns `control` now (a control of another kind: whether the rule above leaves
// it alone).
bool takesWheel(const QWidget* control);

} // namespace scrivlet
