#pragma once

#include <QWidget>

namespace scrivlet {

// The one-line privacy promise: a shield with a check, then "Your text never goes through
// Scrivlet’s servers." in the success colour.
class NeverOurServersNote : public QWidget
{
    Q_OBJECT

public:
    explicit NeverOurServersNote(QWidget* parent = nullptr);

    static QString text();
};

} // namespace scrivlet
