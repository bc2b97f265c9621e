#pragma once

#include <QList>

class QAbstractButton;
class QWidget;

namespace scrivlet {

// Lets the keyboard reach a painted button: Tab and Shift+Tab stop on it, the arrows move on to the
// next or previous control, and Space, Return or Enter press it while it has the focus (before any
// window shortcut on those keys). The window's `FocusRing` shows where the focus is.
void makeKeyboardReachable(QAbstractButton* button);

// Lets Return and Enter press a row of a list while it has the focus, as Space does (the rows
// take the focus only from the keyboard, so Return has no other meaning there).
void makeReturnPressRow(QAbstractButton* row);

// Whether `widget` was made reachable.
bool isKeyboardReachable(const QWidget* widget);

// Whether `widget` is reachable and has a focus the keyboard gave it: only then do Space and Return
// press it, and does the focus ring draw around it.
bool hasKeyboardFocus(const QWidget* widget);

// Makes checkable `buttons` one stop of the Tab chain, as a radio group is: Tab reaches only the
// checked one (the first while none is), and the arrow keys move to the previous or next button
// of the group and press it. Clicks still focus any of them. Lives as long as the first button.
void makeArrowGroup(const QList<QAbstractButton*>& buttons);

// Puts the controls inside `root` that Tab reaches into the order a reader takes them on screen:
// blocks above each other top to bottom; blocks side by side from left to right (right to left in
// a right-to-left layout), each one whole before the next, so a list is read down before the
// detail beside it. A block is a widget with its children: a row's controls stay together. Hidden
// controls are left where they are; controls added later (a row that arrives, a button that
// replaces another) otherwise come last.
void orderTabsByPosition(QWidget* root);

} // namespace scrivlet
