#pragma once

#include "ui/ScreenGeometry.h"

#include <optional>

namespace scrivlet {

// Where a floating panel goes, worked out without touching a window, so each rule can be checked
// with plain numbers. All in the y-up space of ScreenGeometry.h.

struct PanelSize
{
    double width = 0;
    double height = 0;

    bool operator==(const PanelSize&) const = default;
};

struct PanelPlacement
{
    ScreenPoint origin; // bottom-left corner
    // Whether a later content-driven resize keeps the top edge still (true) or the bottom edge.
    bool pinsTopEdge = true;

    bool operator==(const PanelPlacement&) const = default;
};

namespace PanelPlacements {

// Panels stay this far inside a screen's visible frame.
inline constexpr double screenMargin = 8;

// The first screen whose frame contains the point, else the main screen, else none.
std::optional<ScreenArea> screenAt(ScreenPoint point, const DesktopLayout& desktop);

// Below the anchor with its top edge `gap` under it, above the anchor when there is no room below,
// and without an anchor high on the screen under the mouse; then pulled inside the visible frame.
// None when there is no screen at all (the caller centres the panel).
std::optional<PanelPlacement> near(
    const std::optional<ScreenRect>& anchor, double gap, PanelSize size, const DesktopLayout& desktop);

// Centred, with its top edge at 72 % of the visible height of the screen under the mouse.
std::optional<PanelPlacement> onMouseScreen(PanelSize size, const DesktopLayout& desktop);

// A toast without an anchor: centred, 120 above the bottom of the visible frame of the screen
// under the mouse. None when there is no screen (the toast keeps its position).
std::optional<ScreenPoint> toastOriginWithoutAnchor(PanelSize size, const DesktopLayout& desktop);

// The frame a panel really takes when asked for `proposed` while it has `current`. A resize in
// place of a visible panel keeps the pinned edge still and stays inside the visible frame of its
// screen; every other change (a move, a drag, a placement) passes unchanged.
ScreenRect resizedFrame(const ScreenRect& current, const ScreenRect& proposed, bool visible, bool pinsTopEdge,
    const std::optional<ScreenRect>& visibleFrame);

} // namespace PanelPlacements
} // namespace scrivlet
