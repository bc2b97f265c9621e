#pragma once

#include <QAbstractButton>

namespace scrivlet {

// The mark of one radio choice, drawn by hand: a ring with a filled centre in the palette's accent
// when chosen, a faded muted ring when not. Only the mark takes clicks; the row's text beside it
// does not. A click does not light it by itself: the view writes its store from `clicked` and
// lights the mark with setChecked() when the store says so. Screen readers get a radio button
// named `accessibleName`, checked when chosen.
class RadioMark : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RadioMark(const QString& accessibleName = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace scrivlet
