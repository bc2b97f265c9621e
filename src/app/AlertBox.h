#pragma once

#include "shell/ShellAlert.h"

#include <QList>

class QAbstractButton;
class QMessageBox;

namespace scrivlet {

// How every alert of the program looks: a message box with the program's icon, its heading bold
// and a quarter larger than the text, both plain text (they may carry a server's words), its
// colours following the theme while it is open, and the buttons in order, the program's own as
// the confirmations have them: the first filled in the accent, focused when the box opens and
// pressed by Return, the others plain. The caller shows it and owns it.
struct AlertBox
{
    static constexpr double headingScale = 1.25;

    QMessageBox* box = nullptr;
    // In the order of ShellAlert::buttons ("OK" when it names none).
    QList<QAbstractButton*> buttons;
};

AlertBox makeAlertBox(const ShellAlert& alert);

} // namespace scrivlet
