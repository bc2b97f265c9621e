/*
 * Steadies and bounds a content height: with 100 stored, a measured 100.5 keeps 100 and 100.6
 * replaces it.
 */
#include "palette/PreviewBodyHeight.h"

#include <algorithm>
#include <cmath>

namespace scrivlet::PreviewBodyHeight {

double clamped(double stored)
{
    return std::clamp(stored, minimum, maximum);
}

double accepted(double stored, double measured)
{
    // The result is not held to the bounds; clamped does that separately.
    return std::abs(measured - stored) > 0.5 ? measured : stored;
}

} // namespace scrivlet::PreviewBodyHeight
