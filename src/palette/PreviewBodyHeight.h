#pragma once

namespace scrivlet::PreviewBodyHeight {

// The scrolling content starts at this height and never shows smaller or taller than the bounds.
inline constexpr double initial = 40;
inline constexpr double minimum = 40;
inline constexpr double maximum = 320;

// The height the scroll area takes for a stored content height: 40 … 320.
double clamped(double stored);
// The stored height after the content measured `measured`: changes of half a point or less are
// dropped, so the panel does not resize for sub-point jitter.
double accepted(double stored, double measured);

} // namespace scrivlet::PreviewBodyHeight
