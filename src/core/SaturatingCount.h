#pragma once

#include <QtGlobal>

#include <limits>

namespace scrivlet {

// `count + amount`, held at the largest (or smallest) value instead of wrapping: counters read back
// from a file may already sit at the limit.
inline qint64 saturatingAdd(qint64 count, qint64 amount)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(count, amount, &sum))
        return sum;
    return amount > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace scrivlet
