#pragma once

#include <QRect>
#include <QRectF>

#include <optional>
#include <vector>

class QScreen;

namespace scrivlet {

// Panel placement is worked out in one coordinate space: origin at the bottom left of the primary
// screen, y growing upward, in device-independent pixels. Anchors recorded for a selection are in
// it too. Qt's own space (origin top left, y downward) is met only by the conversions below.

struct ScreenPoint
{
    double x = 0;
    double y = 0;

    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect
{
    double x = 0; // left edge
    double y = 0; // bottom edge
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double midX() const { return x + width * 0.5; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midY() const { return y + height * 0.5; }
    ScreenPoint origin() const { return {x, y}; }
    ScreenPoint mid() const { return {midX(), midY()}; }

    // Half-open on the far edges, so a point on the border of two screens belongs to one of them.
    bool contains(ScreenPoint point) const
    {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }

    bool operator==(const ScreenRect&) const = default;
};

// One screen as placement sees it: its whole frame and the part free of panels and docks.
struct ScreenArea
{
    ScreenRect frame;
    ScreenRect visibleFrame;

    bool operator==(const ScreenArea&) const = default;
};

// What placement needs to know of the desktop at one moment.
struct DesktopLayout
{
    std::vector<ScreenArea> screens; // in the system's order
    std::optional<ScreenArea> mainScreen;
    ScreenPoint mouse;
};

namespace ScreenGeometry {

// The line y = 0 of our space in Qt's: the bottom edge of the primary screen.
double primaryBottomInQt();

ScreenRect fromQt(const QRectF& rect, double primaryBottom);
ScreenPoint fromQt(const QPointF& point, double primaryBottom);
QRectF toQt(const ScreenRect& rect, double primaryBottom);

// The screens, the primary screen as the main one, and the mouse pointer, read from Qt now.
DesktopLayout currentDesktop();
std::optional<ScreenArea> areaOf(const QScreen* screen);

} // namespace ScreenGeometry
} // namespace scrivlet
