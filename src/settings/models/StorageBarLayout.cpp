#include "settings/models/StorageBarLayout.h"

#include <algorithm>

namespace scrivlet {

QList<StorageSegment> storageSegments(const QList<qint64>& sizes, double total, double barWidth)
{
    constexpr double gap = 1;
    constexpr double narrowest = 3;
    QList<StorageSegment> segments;
    double x = 0;
    for (const qint64 size : sizes) {
        const double width = total > 0 ? std::max(barWidth * double(size) / total, narrowest) : 0;
        segments.append({x, width});
        x += width + gap;
    }
    return segments;
}

} // namespace scrivlet
