#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace scrivlet {

// A modal alert of the shell (update check, installer), with the program's icon. Its texts may
// carry what a server sent, so they are always shown as plain text.
struct ShellAlert
{
    QString title;
    QString text;
    // In order; the first is the default. Empty means a single "OK".
    QStringList buttons;

    bool operator==(const ShellAlert&) const = default;
};

// Shows the shell's alerts. The program's presenter (app/) uses message boxes; tests record the
// alerts and answer them when they like, so nothing ever blocks on one.
class AlertPresenter
{
public:
    // The button pressed, by its index in ShellAlert::buttons; closedWithoutAnswer for Escape or
    // the window's close button where the alert has more than one button.
    static constexpr int closedWithoutAnswer = -1;

    virtual ~AlertPresenter() = default;

    // Shows the alert in front (the program is activated first) and returns at once; `answered`
    // runs on the main thread once the alert is closed.
    virtual void present(const ShellAlert& alert, std::function<void(int)> answered) = 0;

    // The program's presenter: it passes alerts to the one set by the composition root, and closes
    // them unanswered while there is none.
    static AlertPresenter& standard();
    static void setStandard(AlertPresenter* presenter);
};

} // namespace scrivlet
