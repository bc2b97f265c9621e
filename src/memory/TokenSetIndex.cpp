#include "memory/TokenSetIndex.h"

#include "core/UnicodeText.h"
#include "memory/EditDistance.h"
#include "memory/MemoryCharacters.h"

#include <algorithm>

namespace scrivlet::MemoryText {
namespace {

constexpr qsizetype shortestNearMiss = 4;
constexpr qsizetype shortestPrefixRelative = 4;
constexpr qsizetype largestPrefixDifference = 3;

int tokenDistance(const Token& first, const Token& second, int limit)
{
    if (first.isSimple() && second.isSimple())
        return alignmentDistance(first.text, second.text, limit);
    return alignmentDistance(
        UnicodeText::characters(first.text.toString()), UnicodeText::characters(second.text.toString()), limit);
}

// One bit per character (hashed into 64). An edit changes at most two bits of the set, so two tokens
// within distance d differ in at most 2d bits: a cheap way to skip most distance computations.
quint64 characterSignature(const Token& token)
{
    quint64 bits = 0;
    forEachCharacter(token.text, [&](QStringView character, char32_t codePoint) {
        const size_t hash = character.size() == 1 ? size_t(codePoint) : qHash(character);
        bits |= quint64(1) << (hash % 64);
    });
    return bits;
}

QStringView leading(const Token& token, qsizetype count)
{
    return token.isSimple() ? token.text.left(count) : leadingCharacters(token.text, count);
}

// Whether `bits` has at most `count` bits set: clearing the lowest set bit `count` times leaves
// none. For the two or four bits the near-miss filter allows this is cheaper than counting them all
// (without a hardware instruction std::popcount is a library call).
template <int count> bool hasAtMostBits(quint64 bits)
{
    for (int cleared = 0; cleared < count; ++cleared)
        bits &= bits - 1;
    return bits == 0;
}

// The answer kept for token number `id`, found first when there is none yet.
template <typename Find> bool remembered(std::vector<qint8>& answers, int id, Find find)
{
    if (id < 0)
        return find();
    if (size_t(id) >= answers.size())
        answers.resize(size_t(id) + 1024, -1);
    qint8& answer = answers[size_t(id)];
    if (answer < 0)
        answer = find() ? 1 : 0;
    return answer == 1;
}

} // namespace

bool isNearMiss(const Token& memoryToken, const Token& textToken)
{
    const qsizetype shorter = std::min(memoryToken.length, textToken.length);
    if (shorter < shortestNearMiss)
        return false;
    if (std::abs(memoryToken.length - textToken.length) > 2)
        return false;
    if (memoryToken.hasNumber || textToken.hasNumber)
        return false;
    const int limit = shorter > 6 ? 2 : 1;
    return tokenDistance(memoryToken, textToken, limit) <= limit;
}

TokenSetIndex::TokenSetIndex(const std::vector<Token>& tokens)
{
    for (const Token& token : tokens) {
        if (token.id >= 0) {
            if (size_t(token.id) >= m_containsById.size())
                m_containsById.resize(size_t(token.id) + 1);
            m_containsById[size_t(token.id)] = true;
        }
        if (!m_tokens.insert(token.text).second)
            continue;
        for (qsizetype cut = 1; cut <= largestPrefixDifference && token.length - cut >= shortestPrefixRelative; ++cut)
            m_shortenedTokens.insert(leading(token, token.length - cut));
        if (token.length >= shortestNearMiss && !token.hasNumber)
            m_nearMissTokens.push_back(token);
    }
    std::sort(m_nearMissTokens.begin(), m_nearMissTokens.end(),
        [](const Token& first, const Token& second) { return first.length < second.length; });
    const qsizetype longest = m_nearMissTokens.empty() ? 0 : m_nearMissTokens.back().length;
    m_nearMissStart.assign(size_t(longest) + 2, 0);
    m_nearMissSignatures.reserve(m_nearMissTokens.size());
    for (size_t index = 0; index < m_nearMissTokens.size(); ++index) {
        m_nearMissSignatures.push_back(characterSignature(m_nearMissTokens[index]));
        m_nearMissStart[size_t(m_nearMissTokens[index].length) + 1] = index + 1;
    }
    // Lengths no token has start where the next shorter length ends.
    for (size_t length = 1; length < m_nearMissStart.size(); ++length)
        m_nearMissStart[length] = std::max(m_nearMissStart[length], m_nearMissStart[length - 1]);
}

bool TokenSetIndex::contains(const Token& token) const
{
    if (token.id >= 0 && !m_containsById.empty())
        return size_t(token.id) < m_containsById.size() && m_containsById[size_t(token.id)];
    return m_tokens.contains(token.text);
}

bool TokenSetIndex::hasPrefixRelative(const Token& token) const
{
    return remembered(m_prefixRelativeById, token.id, [&] { return findPrefixRelative(token); });
}

bool TokenSetIndex::hasNearMiss(const Token& token) const
{
    return remembered(m_nearMissById, token.id, [&] { return findNearMiss(token); });
}

bool TokenSetIndex::findPrefixRelative(const Token& token) const
{
    if (token.length < shortestPrefixRelative)
        return false;
    if (m_shortenedTokens.contains(token.text))
        return true;
    for (qsizetype cut = 1; cut <= largestPrefixDifference && token.length - cut >= shortestPrefixRelative; ++cut) {
        if (m_tokens.contains(leading(token, token.length - cut)))
            return true;
    }
    return false;
}

bool TokenSetIndex::findNearMiss(const Token& token) const
{
    if (token.length < shortestNearMiss || token.hasNumber || m_nearMissTokens.empty())
        return false;
    const quint64 signature = characterSignature(token);
    const qsizetype longest = qsizetype(m_nearMissStart.size()) - 2;
    for (qsizetype length = std::max(token.length - 2, shortestNearMiss); length <= std::min(token.length + 2, longest);
         ++length) {
        const int limit = std::min(token.length, length) > 6 ? 2 : 1;
        // More length difference than the limit is more edits than the limit.
        if (std::abs(token.length - length) > limit)
            continue;
        for (size_t index = m_nearMissStart[size_t(length)]; index < m_nearMissStart[size_t(length) + 1]; ++index) {
            const quint64 difference = signature ^ m_nearMissSignatures[index];
            const bool close = limit == 1 ? hasAtMostBits<2>(difference) : hasAtMostBits<4>(difference);
            if (close && isNearMiss(token, m_nearMissTokens[index]))
                return true;
        }
    }
    return false;
}

} // namespace scrivlet::MemoryText
