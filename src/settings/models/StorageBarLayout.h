#pragma once

#include <QList>

namespace scrivlet {

// Where the segments of the models' storage bar go: one per downloaded model, from the left, 1 pt
// apart, each as wide as its share of used plus free space, but at least 3 pt; every one 0 wide
// when that total is 0 or less. Segments that run past the bar are cut by it.
struct StorageSegment
{
    double x = 0;
    double width = 0;

    bool operator==(const StorageSegment&) const = default;
};

QList<StorageSegment> storageSegments(const QList<qint64>& sizes, double total, double barWidth);

} // namespace scrivlet
