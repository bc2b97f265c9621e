#pragma once

#include <QString>

namespace scrivlet {

// What the program says when it needs the desktop's accessibility switch: the fix pipeline's
// alert and the welcome guide's permission page use the same words.
namespace AccessibilityAlert {
QString message();
QString informativeText();
// The button that switches the accessibility bus on and opens the desktop's settings.
QString allowButton();
QString notNowButton();
// Said once the bus was switched on by this program: apps started before cannot be read yet.
QString restartNote();
// Said where the permission shows when there is no accessibility bus to reach at all: the text is
// copied and pasted instead.
QString busUnavailable();
// The same, short, for a menu row.
QString busUnavailableTitle();
} // namespace AccessibilityAlert

} // namespace scrivlet
