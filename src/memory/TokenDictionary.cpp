/*
 * Gives each distinct token a dense number through an open-addressing table with linear probing. A
 * lookup starts at the slot its hash picks and walks on until it meets the same text or a free
 * slot; at a free slot the text is copied into a block and a new entry appended, whose index is
 * the number. Slots hold only entry indexes, so growing rebuilds the slots and leaves numbers and
 * texts untouched.
 */
#include "memory/TokenDictionary.h"

#include "memory/MemoryTokens.h"

#include <algorithm>
#include <cstring>

namespace scrivlet::MemoryText {
namespace {

constexpr qsizetype blockSize = 16384;

// Tokens are a few code units long: four units at a time and a plain loop for the rest beat a call
// to memcmp.
bool sameUnits(const char16_t* first, const char16_t* second, qsizetype size)
{
    qsizetype position = 0;
    for (; position + 4 <= size; position += 4) {
        quint64 firstFour;
        quint64 secondFour;
        std::memcpy(&firstFour, first + position, sizeof firstFour);
        std::memcpy(&secondFour, second + position, sizeof secondFour);
        if (firstFour != secondFour)
            return false;
    }
    for (; position < size; ++position) {
        if (first[position] != second[position])
            return false;
    }
    return true;
}

} // namespace

TokenDictionary::TokenDictionary()
    : m_slots(1024, -1)
{ }

int TokenDictionary::idOf(QStringView token)
{
    return idOf(token, StringViewHash {}(token));
}

int TokenDictionary::idOf(QStringView token, size_t hash)
{
    // The mask can stand in for a modulo because the slot count starts at 1024 and only doubles.
    // The walk always ends, as added() keeps at least half the slots free.
    const size_t mask = m_slots.size() - 1;
    const char16_t* const units = token.utf16();
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int index = m_slots[slot];
        if (index < 0)
            return added(token, hash, slot);
        const Entry& entry = m_entries[size_t(index)];
        if (entry.hash != hash || entry.text.size() != token.size())
            continue;
        if (sameUnits(entry.text.utf16(), units, token.size()))
            return index;
    }
}

// Out of line, so that finding a known token, by far the most common, stays short.
Q_NEVER_INLINE int TokenDictionary::added(QStringView token, size_t hash, size_t slot)
{
    const int id = int(m_entries.size());
    m_entries.push_back({copied(token), hash, MemoryText::isStopWord(token)});
    // Filled before growing: grow() places every entry anew, after which `slot` would no longer be
    // the right place.
    m_slots[slot] = id;
    if (m_entries.size() * 2 > m_slots.size())
        grow();
    return id;
}

void TokenDictionary::grow()
{
    m_slots.assign(m_slots.size() * 2, -1);
    const size_t mask = m_slots.size() - 1;
    for (size_t index = 0; index < m_entries.size(); ++index) {
        // The stored hash saves hashing again, and no texts are compared because the entries are
        // already distinct.
        size_t slot = m_entries[index].hash & mask;
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = int(index);
    }
}

QStringView TokenDictionary::copied(QStringView token)
{
    // A token that does not fit starts a new block and gives up the room left in the old one; a
    // token longer than 16384 units gets a block of exactly its size. Blocks never move, so views
    // handed out earlier stay valid.
    if (token.size() > m_blockRoom) {
        const qsizetype size = std::max(blockSize, token.size());
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(size)));
        m_blockFree = m_blocks.back().get();
        m_blockRoom = size;
    }
    char16_t* const copy = m_blockFree;
    std::copy(token.utf16(), token.utf16() + token.size(), copy);
    m_blockFree += token.size();
    m_blockRoom -= token.size();
    return QStringView(copy, token.size());
}

} // namespace scrivlet::MemoryText
