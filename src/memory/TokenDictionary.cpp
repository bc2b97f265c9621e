#include "memory/TokenDictionary.h"

#include "memory/MemoryTokens.h"

#include <cstring>

namespace scrivlet::MemoryText {

TokenDictionary::TokenDictionary()
    : m_slots(1024, -1)
{ }

int TokenDictionary::idOf(QStringView token)
{
    const size_t hash = StringViewHash {}(token);
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int index = m_slots[slot];
        if (index < 0) {
            const int id = int(m_entries.size());
            m_entries.push_back({token, hash, MemoryText::isStopWord(token)});
            m_slots[slot] = id;
            if (m_entries.size() * 2 > m_slots.size())
                grow();
            return id;
        }
        const Entry& entry = m_entries[size_t(index)];
        if (entry.hash == hash && entry.text.size() == token.size()
            && std::memcmp(entry.text.data(), token.data(), size_t(token.size()) * sizeof(QChar)) == 0)
            return index;
    }
}

void TokenDictionary::grow()
{
    m_slots.assign(m_slots.size() * 2, -1);
    const size_t mask = m_slots.size() - 1;
    for (size_t index = 0; index < m_entries.size(); ++index) {
        size_t slot = m_entries[index].hash & mask;
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = int(index);
    }
}

} // namespace scrivlet::MemoryText
