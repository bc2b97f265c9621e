/*
 * Computes panel positions from plain rectangles, without touching a window. Y grows upward here,
 * so `minY` is a bottom edge and an origin is a panel's lower-left corner. The placing functions
 * first pick a screen by a point, then work within its visible frame, and return nothing when
 * there is no screen.
 */
#include "ui/PanelPlacement.h"

#include <algorithm>

namespace scrivlet::PanelPlacements {

std::optional<ScreenArea> screenAt(ScreenPoint point, const DesktopLayout& desktop)
{
    for (const ScreenArea& screen : desktop.screens) {
        if (screen.frame.contains(point))
            return screen;
    }
    return desktop.mainScreen;
}

std::optional<PanelPlacement> near(
    const std::optional<ScreenRect>& anchor, double gap, PanelSize size, const DesktopLayout& desktop)
{
    // Without an anchor, an empty rectangle at the mouse stands in, so its midpoint picks the
    // mouse's screen.
    const ScreenRect reference = anchor.value_or(ScreenRect {desktop.mouse.x, desktop.mouse.y, 0, 0});
    const std::optional<ScreenArea> screen = screenAt(reference.mid(), desktop);
    if (!screen)
        return std::nullopt;
    const ScreenRect& visible = screen->visibleFrame;

    PanelPlacement placement;
    if (!anchor) {
        placement.origin = {visible.midX() - size.width * 0.5, visible.minY() + 0.62 * visible.height};
    } else {
        // Below the anchor first: an anchor bottom of 500, a gap of 8 and a height of 200 put the
        // origin at 292. If that comes too near the screen's bottom, the panel goes above and its
        // top edge is not pinned, so growth runs away from the anchor.
        placement.origin = {anchor->minX() - 6, anchor->minY() - gap - size.height};
        if (placement.origin.y < visible.minY() + screenMargin) {
            placement.origin.y = anchor->maxY() + gap;
            placement.pinsTopEdge = false;
        }
    }
    // Lower bound first, upper bound last: a panel larger than the screen keeps its top-left inside.
    placement.origin.x = std::min(
        std::max(placement.origin.x, visible.minX() + screenMargin), visible.maxX() - size.width - screenMargin);
    placement.origin.y = std::min(
        std::max(placement.origin.y, visible.minY() + screenMargin), visible.maxY() - size.height - screenMargin);
    return placement;
}

std::optional<PanelPlacement> onMouseScreen(PanelSize size, const DesktopLayout& desktop)
{
    const std::optional<ScreenArea> screen = screenAt(desktop.mouse, desktop);
    if (!screen)
        return std::nullopt;
    const ScreenRect& visible = screen->visibleFrame;
    // The height is taken off, so 0.72 places the top edge: in a frame from 0 to 1000, a 300-high
    // panel spans 420 to 720.
    return PanelPlacement {
        {visible.midX() - size.width * 0.5, visible.minY() + 0.72 * visible.height - size.height}, true};
}

std::optional<ScreenPoint> toastOriginWithoutAnchor(PanelSize size, const DesktopLayout& desktop)
{
    const std::optional<ScreenArea> screen = screenAt(desktop.mouse, desktop);
    if (!screen)
        return std::nullopt;
    return ScreenPoint {screen->visibleFrame.midX() - size.width * 0.5, screen->visibleFrame.minY() + 120};
}

ScreenRect resizedFrame(const ScreenRect& current, const ScreenRect& proposed, bool visible, bool pinsTopEdge,
    const std::optional<ScreenRect>& visibleFrame)
{
    const bool resizeInPlace
        = visible && current.height > 0 && proposed.height != current.height && proposed.origin() == current.origin();
    if (!resizeInPlace)
        return proposed;

    ScreenRect frame = proposed;
    // A pinned top needs a new bottom edge: a frame from 400 to 600 that grows to 300 high starts
    // at 300. Unpinned, the bottom stays and the top moves.
    if (pinsTopEdge)
        frame.y = current.maxY() - proposed.height;
    if (visibleFrame) {
        if (frame.y < visibleFrame->minY() + screenMargin)
            frame.y = visibleFrame->minY() + screenMargin;
        // A frame too tall for both margins keeps the bottom one and runs over at the top.
        if (frame.y + frame.height > visibleFrame->maxY() - screenMargin)
            frame.y = std::max(visibleFrame->minY() + screenMargin, visibleFrame->maxY() - screenMargin - frame.height);
    }
    return frame;
}

} // namespace scrivlet::PanelPlacements
