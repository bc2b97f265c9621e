#pragma once

#include "memory/MemoryTokens.h"

#include <QtGlobal>

#include <vector>

namespace scrivlet::MemoryText {

// The near-miss test of a memory token and a text token: both at least 4 characters, lengths within
// 2, no number in either, and an edit distance within 1 (within 2 when the shorter has more than 6
// characters). Catches a mistyped name without letting short or numeric tokens collide.
bool isNearMiss(const Token& memoryToken, const Token& textToken);

// The tokens of the text being worked on, set up once per ranking for the three questions every
// memory token asks of them: is it there, is it there with up to three characters more or fewer at
// the end, and is it there mistyped. The token views must outlive the index. When the tokens carry
// numbers of a ranking's dictionary, so must every token asked about; each answer is then found
// once per distinct token and remembered.
class TokenSetIndex
{
public:
    explicit TokenSetIndex(const std::vector<Token>& tokens);

    bool isEmpty() const { return m_tokens.empty(); }
    // The number of distinct tokens.
    qsizetype size() const { return qsizetype(m_tokens.size()); }

    bool contains(const Token& token) const;
    // Some token and `token` both have at least 4 characters, one starts with the other and their
    // lengths differ by 1 to 3.
    bool hasPrefixRelative(const Token& token) const;
    // Some token passes the near-miss test with `token`.
    bool hasNearMiss(const Token& token) const;

private:
    bool findPrefixRelative(const Token& token) const;
    bool findNearMiss(const Token& token) const;

    TokenViewSet m_tokens;
    std::vector<bool> m_containsById;
    mutable std::vector<qint8> m_prefixRelativeById;
    mutable std::vector<qint8> m_nearMissById;
    // Every token shortened by 1 to 3 characters, down to 4.
    TokenViewSet m_shortenedTokens;
    // The tokens that can take part in a near miss, sorted by length, with their character
    // signatures side by side so that the scan over them stays in a small stretch of memory; those
    // of length n start at m_nearMissStart[n].
    std::vector<Token> m_nearMissTokens;
    std::vector<quint64> m_nearMissSignatures;
    std::vector<size_t> m_nearMissStart;
};

} // namespace scrivlet::MemoryText
