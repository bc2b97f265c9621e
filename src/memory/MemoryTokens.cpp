#include "memory/MemoryTokens.h"

#include "core/UnicodeText.h"
#include "memory/MemoryCharacters.h"
#include "memory/MemoryTextMatching.h"
#include "memory/TokenDictionary.h"

#include <algorithm>
#include <array>

namespace scrivlet::MemoryText {
namespace {

// "i'm" is listed with both apostrophes, "it's" only with the straight one.
constexpr std::array<const char16_t*, 73> stopWordList {u"a", u"an", u"and", u"are", u"as", u"at", u"be", u"been",
    u"but", u"by", u"can", u"could", u"do", u"does", u"for", u"from", u"had", u"has", u"have", u"he", u"her", u"his",
    u"i", u"i'm", u"i’m", u"if", u"in", u"into", u"is", u"it", u"it's", u"its", u"me", u"my", u"of", u"on", u"or",
    u"our", u"she", u"so", u"that", u"the", u"their", u"them", u"then", u"there", u"they", u"this", u"to", u"too",
    u"us", u"was", u"we", u"were", u"what", u"when", u"which", u"who", u"will", u"with", u"would", u"you", u"your",
    u"am", u"im", u"just", u"also", u"very", u"use", u"using", u"always", u"never", u"please"};

bool isLetter(char32_t codePoint)
{
    if (codePoint < 0x80)
        return (codePoint >= U'a' && codePoint <= U'z') || (codePoint >= U'A' && codePoint <= U'Z');
    return UnicodeText::isAlphabetic(codePoint);
}

bool isNumber(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint >= U'0' && codePoint <= U'9';
    return UnicodeText::isNumeric(codePoint);
}

constexpr qsizetype longestStopWord = 6;

// The tokenizer's state while it walks a folded text.
class TokenBuilder
{
public:
    TokenBuilder(QStringView folded, std::vector<Token>& output, TokenDictionary* dictionary)
        : m_folded(folded)
        , m_output(output)
        , m_dictionary(dictionary)
    { }

    void add(QStringView character, char32_t codePoint)
    {
        const bool letter = isLetter(codePoint);
        const bool number = isNumber(codePoint);
        if (letter || number) {
            const qsizetype offset = character.data() - m_folded.data();
            if (m_start < 0)
                m_start = offset;
            ++m_length;
            m_keptEnd = offset + character.size();
            m_keptLength = m_length;
            m_hasNumber = m_hasNumber || number;
        } else if (isJoiner(codePoint) && m_start >= 0) {
            ++m_length;
        } else {
            end();
        }
    }

    // A token never starts with a joiner (an empty token ends at one), so only its end is trimmed.
    void end()
    {
        if (m_start >= 0 && (m_keptLength >= 2 || (m_keptLength == 1 && m_hasNumber))) {
            const QStringView text = m_folded.mid(m_start, m_keptEnd - m_start);
            if (m_dictionary) {
                const int id = m_dictionary->idOf(text);
                m_output.push_back({text, m_keptLength, m_hasNumber, m_dictionary->isStopWord(id), id});
            } else {
                m_output.push_back({text, m_keptLength, m_hasNumber, isStopWord(text)});
            }
        }
        m_start = -1;
        m_length = 0;
        m_keptLength = 0;
        m_hasNumber = false;
    }

private:
    QStringView m_folded;
    std::vector<Token>& m_output;
    TokenDictionary* m_dictionary;
    qsizetype m_start = -1;
    qsizetype m_length = 0;
    qsizetype m_keptEnd = 0;
    qsizetype m_keptLength = 0;
    bool m_hasNumber = false;
};

} // namespace

bool isStopWord(QStringView token)
{
    if (token.size() > longestStopWord)
        return false;
    // Built once; C++ makes the first construction safe from any number of threads.
    static const TokenViewSet stopWords(stopWordList.begin(), stopWordList.end());
    return stopWords.contains(token);
}

Token tokenFrom(QStringView text)
{
    Token token {text, 0, false, isStopWord(text)};
    forEachCharacter(text, [&](QStringView, char32_t codePoint) {
        ++token.length;
        token.hasNumber = token.hasNumber || isNumber(codePoint);
    });
    return token;
}

void appendTokens(QStringView folded, std::vector<Token>& output, TokenDictionary* dictionary)
{
    TokenBuilder builder(folded, output, dictionary);
    forEachCharacter(folded, [&](QStringView character, char32_t codePoint) { builder.add(character, codePoint); });
    builder.end();
}

TokenizedText::TokenizedText(QStringView text, TokenDictionary* dictionary)
    : m_folded(foldForTokens(text))
{
    appendTokens(m_folded, m_tokens, dictionary);
}

std::vector<Token> TokenizedText::distinctSearchTokens() const
{
    std::vector<Token> distinct;
    distinct.reserve(m_tokens.size());
    TokenViewSet seen;
    const bool manyTokens = m_tokens.size() > 24;
    for (const Token& token : m_tokens) {
        if (token.isStopWord)
            continue;
        const bool repeated = manyTokens
            ? !seen.insert(token.text).second
            : std::any_of(distinct.begin(), distinct.end(), [&](const Token& kept) { return kept.text == token.text; });
        if (!repeated)
            distinct.push_back(token);
    }
    return distinct;
}

} // namespace scrivlet::MemoryText

namespace scrivlet::MemoryRanker {

const QSet<QString>& stopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> built;
        for (const char16_t* word : MemoryText::stopWordList)
            built.insert(QString::fromUtf16(word));
        return built;
    }();
    return words;
}

} // namespace scrivlet::MemoryRanker
