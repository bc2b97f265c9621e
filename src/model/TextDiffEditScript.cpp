#include "model/TextDiffEditScript.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace scrivlet {
namespace {

using Index = std::int32_t;

// The furthest x the search reaches on the diagonals lo, lo+2, …, hi (k = x − y) with d edits.
struct Level
{
    Index d = 0;
    Index lo = 0;
    std::vector<Index> x;

    Index at(Index k) const { return x[std::size_t((k - lo) / 2)]; }
};

// One edit of the path: an insertion of the new token at `position`, or a removal of the old one.
struct Step
{
    bool insertion = false;
    Index position = 0;
};

// The greedy rule: at level d the path onto diagonal k comes from k+1 (an insertion) unless k is
// the highest diagonal or k−1 reaches strictly further; a tie goes to the insertion.
inline bool comesFromAbove(Index d, Index k, Index belowX, Index aboveX)
{
    return k == -d || (k != d && belowX < aboveX);
}

// Myers' greedy search with its V arrays thrown away as it goes, except for checkpoint levels
// kept within a budget linear in the input. The path is read backwards one stretch between
// checkpoints at a time: the search is run again from the earlier checkpoint over the cone of
// diagonals that can still lead to the known later point (|k − k_b| ≤ b − e at level e), and
// the stretch is halved again while its levels would not fit the budget. The values computed are
// those of the plain search, off-grid diagonals included, so the path is the same.
class GreedySearch
{
public:
    // Tokens are numbers from 0; each list ends in a sentinel that matches nothing (−1 for the
    // old list, −2 for the new one), so following equal tokens needs no bounds test.
    GreedySearch(const std::vector<Index>& a, const std::vector<Index>& b, std::size_t budget)
        : m_a(a.data())
        , m_b(b.data())
        , m_n(Index(a.size()) - 1)
        , m_m(Index(b.size()) - 1)
        , m_budget(budget)
    { }

    // The edit taken at each level 1…D, in order of level.
    std::vector<Step> run()
    {
        const Index maxD = m_n + m_m;
        std::vector<Index> buffer(std::size_t(2 * maxD + 3));
        Index* v = buffer.data() + maxD + 1;
        v[1] = 0;
        const Index endK = m_n - m_m;

        std::vector<Level> checkpoints;
        std::size_t stored = 0;
        Index stride = 1;
        Index endLevel = 0;
        for (Index d = 0;; ++d) {
            // The lowest and highest diagonals have one way in; the others take the further.
            v[-d] = slide(v[-d + 1], -d);
            for (Index k = -d + 2; k < d; k += 2) {
                const Index below = v[k - 1];
                const Index above = v[k + 1];
                v[k] = slide(below < above ? above : below + 1, k);
            }
            if (d > 0)
                v[d] = slide(v[d - 1] + 1, d);
            // Only the diagonal of (N, M) can hold it; points beyond the grid cost more edits.
            if (d >= std::abs(endK) && (d - endK) % 2 == 0 && v[endK] >= m_n) {
                endLevel = d;
                break;
            }
            if (d % stride == 0) {
                Level level {d, -d, std::vector<Index>(std::size_t(d) + 1)};
                for (Index k = -d; k <= d; k += 2)
                    level.x[std::size_t((k + d) / 2)] = v[k];
                stored += level.x.size();
                checkpoints.push_back(std::move(level));
                while (stored > m_budget && checkpoints.size() > 1) {
                    stride *= 2;
                    std::erase_if(checkpoints, [&](const Level& kept) {
                        if (kept.d % stride == 0)
                            return false;
                        stored -= kept.x.size();
                        return true;
                    });
                }
            }
        }

        m_steps.assign(std::size_t(endLevel) + 1, Step());
        Index k = endK;
        Index level = endLevel;
        for (auto checkpoint = checkpoints.rbegin(); checkpoint != checkpoints.rend() && level > 0; ++checkpoint) {
            k = backtrack(*checkpoint, level, k);
            level = checkpoint->d;
        }
        m_steps.erase(m_steps.begin());
        return std::move(m_steps);
    }

private:
    // Follows equal tokens along diagonal k from x.
    Index slide(Index x, Index k) const
    {
        if (x >= m_n || x - k >= m_m)
            return x;
        const Index* b = m_b - k;
        while (m_a[x] == b[x])
            ++x;
        return x;
    }

    // Level previous.d + 1 on the diagonals of the cone of (b, kb).
    Level advance(const Level& previous, Index b, Index kb) const
    {
        const Index d = previous.d + 1;
        const Index lo = std::max(-d, kb - (b - d));
        const Index hi = std::min(d, kb + (b - d));
        Level level {d, lo, std::vector<Index>(std::size_t((hi - lo) / 2 + 1))};
        for (Index k = lo; k <= hi; k += 2) {
            const Index below = k == -d ? 0 : previous.at(k - 1);
            const Index above = k == d ? 0 : previous.at(k + 1);
            const Index start = comesFromAbove(d, k, below, above) ? above : below + 1;
            level.x[std::size_t((k - lo) / 2)] = slide(start, k);
        }
        return level;
    }

    // Records the steps of levels from.d + 1 … b of the path that is on diagonal kb at level b,
    // and returns the path's diagonal at level from.d. `from` covers the cone of (b, kb).
    Index backtrack(const Level& from, Index b, Index kb)
    {
        const Index a = from.d;
        const std::size_t length = std::size_t(b - a);
        if (length == 0)
            return kb;
        if (length * (2 * length + 1) > m_budget && length > 1) {
            const Index middle = a + Index(length / 2);
            Level level = advance(from, b, kb);
            while (level.d < middle)
                level = advance(level, b, kb);
            const Index kMiddle = backtrack(level, b, kb);
            return backtrack(from, middle, kMiddle);
        }

        std::vector<Level> levels;
        levels.reserve(length);
        for (Index e = a + 1; e < b; ++e)
            levels.push_back(advance(levels.empty() ? from : levels.back(), b, kb));
        Index k = kb;
        for (Index e = b; e > a; --e) {
            const Level& previous = e - 1 == a ? from : levels[std::size_t(e - 1 - (a + 1))];
            const Index below = k == -e ? 0 : previous.at(k - 1);
            const Index above = k == e ? 0 : previous.at(k + 1);
            const bool insertion = comesFromAbove(e, k, below, above);
            const Index fromK = insertion ? k + 1 : k - 1;
            const Index fromX = previous.at(fromK);
            m_steps[std::size_t(e)] = {insertion, insertion ? fromX - fromK : fromX};
            k = fromK;
        }
        return k;
    }

    const Index* m_a;
    const Index* m_b;
    Index m_n;
    Index m_m;
    std::size_t m_budget;
    std::vector<Step> m_steps;
};

} // namespace

EditScript shortestEditScript(
    std::span<const std::int32_t> oldTokens, std::span<const std::int32_t> newTokens, std::size_t valueBudget)
{
    EditScript script {std::vector<bool>(oldTokens.size(), true), std::vector<bool>(newTokens.size(), true)};

    // A token with no equal on the other side is removed (or inserted) by every script. Leaving
    // such tokens out of the search gives the same script, and makes a translation, whose words
    // seldom recur on the other side, cheap: its search runs over little more than the spaces.
    // The tokens kept are renumbered from 0, which leaves negative numbers for the sentinels.
    std::unordered_map<Index, Index> numberOf;
    for (Index token : oldTokens)
        numberOf.try_emplace(token, Index(numberOf.size()));
    std::vector<bool> inNew(numberOf.size(), false);
    std::vector<Index> newKept;
    std::vector<std::size_t> newPosition;
    for (std::size_t index = 0; index < newTokens.size(); ++index) {
        const auto found = numberOf.find(newTokens[index]);
        if (found == numberOf.end())
            continue;
        inNew[std::size_t(found->second)] = true;
        newKept.push_back(found->second);
        newPosition.push_back(index);
    }
    std::vector<Index> oldKept;
    std::vector<std::size_t> oldPosition;
    for (std::size_t index = 0; index < oldTokens.size(); ++index) {
        const Index number = numberOf[oldTokens[index]];
        if (inNew[std::size_t(number)]) {
            oldKept.push_back(number);
            oldPosition.push_back(index);
        }
    }
    if (oldKept.empty() || newKept.empty())
        return script;

    for (std::size_t position : oldPosition)
        script.removed[position] = false;
    for (std::size_t position : newPosition)
        script.inserted[position] = false;
    oldKept.push_back(-1);
    newKept.push_back(-2);
    if (valueBudget == 0)
        valueBudget = std::max<std::size_t>(std::size_t(1) << 16, 8 * (oldTokens.size() + newTokens.size()));
    GreedySearch search(oldKept, newKept, valueBudget);
    for (const Step& step : search.run()) {
        if (step.insertion)
            script.inserted[newPosition[std::size_t(step.position)]] = true;
        else
            script.removed[oldPosition[std::size_t(step.position)]] = true;
    }
    return script;
}

} // namespace scrivlet
