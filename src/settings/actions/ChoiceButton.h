#pragma once

#include <QAbstractButton>

namespace scrivlet {

// One of a row of painted choices (a symbol, a colour): a fixed-size button whose checked state
// says it is the chosen one. The owner sets that state from the stored value; a click only asks
// for the choice. Reached with Tab, never with a click alone; the window's `FocusRing` shows the
// keyboard's focus on it.
class ChoiceButton : public QAbstractButton
{
    Q_OBJECT

public:
    ChoiceButton(const QString& accessibleName, QSize size, QWidget* parent = nullptr);

protected:
    void nextCheckState() override { }
};

} // namespace scrivlet
