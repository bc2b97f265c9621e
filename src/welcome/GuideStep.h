#pragma once

#include <QWidget>

class QAbstractButton;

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
};

} // namespace scrivlet
