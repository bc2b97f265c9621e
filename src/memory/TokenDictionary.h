#pragma once

#include <QStringView>

#include <memory>
#include <vector>

namespace scrivlet::MemoryText {

// Numbers the distinct tokens met during one ranking, so that everything ranking learns about a
// token (stop word or not, weight, found in the text) is worked out once per distinct token and kept
// in plain arrays. An open-addressing table over the dictionary's own copies of the texts, kept in
// a few large blocks, so that a token's text lives as long as the dictionary whatever it was cut from.
class TokenDictionary
{
public:
    TokenDictionary();

    // The token's number, a new one (the next after the last) the first time it is seen.
    int idOf(QStringView token);
    // The same, given the token's StringViewHash.
    int idOf(QStringView token, size_t hash);
    qsizetype size() const { return qsizetype(m_entries.size()); }
    QStringView text(int id) const { return m_entries[size_t(id)].text; }
    bool isStopWord(int id) const { return m_entries[size_t(id)].isStopWord; }

private:
    struct Entry
    {
        QStringView text;
        size_t hash;
        bool isStopWord;
    };

    int added(QStringView token, size_t hash, size_t slot);
    void grow();
    QStringView copied(QStringView token);

    std::vector<Entry> m_entries;
    std::vector<int> m_slots; // entry index, or -1; the size is a power of two
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_blockFree = nullptr; // where the last block's unused room starts
    qsizetype m_blockRoom = 0;
};

} // namespace scrivlet::MemoryText
