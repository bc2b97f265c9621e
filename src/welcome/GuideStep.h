#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace scrivlet {

// One page of the welcome guide. The guide presses the page's primary button when the user
// presses Return (a field that takes Return itself keeps it, and so does a button the keyboard
// moved to).
class GuideStep : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The button Return presses now; none when there is none.
    virtual QAbstractButton* primaryButton() const = 0;
    // Where the keyboard's focus goes when the page comes in place of another: its primary button
    // unless the page says otherwise.
    virtual QWidget* initialFocus() const { return primaryButton(); }
};

} // namespace scrivlet
