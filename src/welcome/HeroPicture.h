#pragma once

#include <QWidget>

namespace scrivlet {

// The mascot on a circle of the hero gradient, optionally inside a dashed ring in the palette's
// sky colour: the guide's welcome page and the About window. Hidden from screen readers.
class HeroPicture : public QWidget
{
    Q_OBJECT

public:
    // `ringSide` 0: no ring.
    HeroPicture(double ringSide, double circleSide, double mascotSide, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_ringSide;
    double m_circleSide;
    double m_mascotSide;
};

} // namespace scrivlet
