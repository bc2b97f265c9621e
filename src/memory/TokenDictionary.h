#pragma once

#include <QStringView>

#include <vector>

namespace scrivlet::MemoryText {

// Numbers the distinct tokens met during one ranking, so that everything ranking learns about a
// token (stop word or not, weight, found in the text) is worked out once per distinct token and kept
// in plain arrays. An open-addressing table of views: the texts must outlive the dictionary.
class TokenDictionary
{
public:
    TokenDictionary();

    // The token's number, a new one (the next after the last) the first time it is seen.
    int idOf(QStringView token);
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

    void grow();

    std::vector<Entry> m_entries;
    std::vector<int> m_slots; // entry index, or -1; the size is a power of two
};

} // namespace scrivlet::MemoryText
