#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace scrivlet {

// Which tokens a shortest edit script removes from the old list and inserts from the new one.
// Tokens are compared as numbers: equal tokens carry equal numbers.
struct EditScript
{
    std::vector<bool> removed; // one flag per old token
    std::vector<bool> inserted; // one flag per new token

    bool operator==(const EditScript&) const = default;
};

// The script Myers' greedy O(ND) search finds and its backtrack reads off (on a tie the path comes
// from diagonal k+1, an insertion), computed without keeping every level of the search: memory
// stays linear in the input (a few bytes a token), where keeping the levels grows with the square
// of the number of changes. `valueBudget` is how many search values may be kept for the way back
// (0: eight per token, at least 65,536); a smaller budget costs time, never a different script.
EditScript shortestEditScript(
    std::span<const std::int32_t> oldTokens, std::span<const std::int32_t> newTokens, std::size_t valueBudget = 0);

} // namespace scrivlet
