#pragma once

#include "ui/Tiles.h"

class QPainter;

namespace scrivlet {

// The program's two pictures, drawn at `size` by `size` and hidden from screen readers: the logo
// (the pen on the blue square of the program's icon) and the mascot.
namespace Pictures {
void paintLogo(QPainter& painter, const QRectF& rect);
void paintMascot(QPainter& painter, const QRectF& rect);
} // namespace Pictures

class Logo : public Tile
{
    Q_OBJECT

public:
    explicit Logo(double size, QWidget* parent = nullptr)
        : Tile(size, Pictures::paintLogo, parent)
    { }
};

class Mascot : public Tile
{
    Q_OBJECT

public:
    explicit Mascot(double size, QWidget* parent = nullptr)
        : Tile(size, Pictures::paintMascot, parent)
    { }
};

} // namespace scrivlet
