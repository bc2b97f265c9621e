#pragma once

#include <QVarLengthArray>

#include <algorithm>

namespace scrivlet::MemoryText {

// The optimal-string-alignment distance of two sequences of characters: insertion, deletion,
// substitution and the swap of two neighbours each cost 1, and a swapped pair is not edited again.
// Three rows of the table are kept; as soon as a whole row lies above `limit` the answer can no
// longer come back under it, and limit + 1 is returned at once. An empty sequence is as far from the
// other as the other is long, whatever the limit.
template <typename Sequence> int alignmentDistance(const Sequence& first, const Sequence& second, int limit)
{
    const int rows = int(first.size());
    const int columns = int(second.size());
    if (rows == 0)
        return columns;
    if (columns == 0)
        return rows;
    const int width = columns + 1;
    QVarLengthArray<int, 3 * 64> cells(3 * width);
    int* twoBack = cells.data();
    int* back = twoBack + width;
    int* current = back + width;
    for (int column = 0; column <= columns; ++column)
        back[column] = column;
    for (int row = 1; row <= rows; ++row) {
        current[0] = row;
        int rowMinimum = row;
        for (int column = 1; column <= columns; ++column) {
            const int substitution = first[row - 1] == second[column - 1] ? 0 : 1;
            int value = std::min({back[column] + 1, current[column - 1] + 1, back[column - 1] + substitution});
            if (row >= 2 && column >= 2 && first[row - 1] == second[column - 2] && first[row - 2] == second[column - 1])
                value = std::min(value, twoBack[column - 2] + 1);
            current[column] = value;
            rowMinimum = std::min(rowMinimum, value);
        }
        if (rowMinimum > limit)
            return limit + 1;
        int* const reused = twoBack;
        twoBack = back;
        back = current;
        current = reused;
    }
    return back[columns];
}

} // namespace scrivlet::MemoryText
