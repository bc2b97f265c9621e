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

constexpr qsizetype longestStopWord = 6;

// A token of at least 2 characters, or of one number character, is kept; with a dictionary its view
// is the dictionary's own copy, so that the folded text may go once it is cut.
// `hash` is the text's StringViewHash when there is a dictionary.
void keepHashed(QStringView text, size_t hash, qsizetype length, bool hasNumber, std::vector<Token>& output,
    TokenDictionary* dictionary)
{
    if (length < 2 && !(length == 1 && hasNumber))
        return;
    if (dictionary) {
        const int id = dictionary->idOf(text, hash);
        output.push_back({dictionary->text(id), length, hasNumber, dictionary->isStopWord(id), id});
    } else {
        output.push_back({text, length, hasNumber, isStopWord(text)});
    }
}

void keep(QStringView text, qsizetype length, bool hasNumber, std::vector<Token>& output, TokenDictionary* dictionary)
{
    keepHashed(text, dictionary ? StringViewHash {}(text) : 0, length, hasNumber, output, dictionary);
}

// Simple text folds one code unit at a time (ASCII by lower-casing), and when the folding is simple
// text again its code units are characters of their own: the folding, the cut and the hashing
// of the tokens are one walk. `folded` is grown, if need be, once for the longest folding, so
// that the views of tokens kept without a dictionary stay valid; it is not cut back after.
void appendSimpleTextTokens(QStringView text, QString& folded, std::vector<Token>& output, TokenDictionary* dictionary)
{
    if (const qsizetype room = text.size() * longestSimpleFolding(); folded.size() < room)
        folded.resize(room);
    char16_t* const foldedUnits = reinterpret_cast<char16_t*>(folded.data());
    const QStringView foldedText(foldedUnits, folded.size());
    const char16_t* const units = text.utf16();
    const quint8* const classes = simpleCharacterClasses();
    qsizetype length = 0;
    qsizetype start = -1;
    qsizetype keptEnd = 0;
    bool hasNumber = false;
    quint64 hash = 0;
    quint64 keptHash = 0;
    const auto keepToken = [&] {
        keepHashed(
            foldedText.mid(start, keptEnd - start), size_t(keptHash), keptEnd - start, hasNumber, output, dictionary);
        start = -1;
        hasNumber = false;
    };
    const auto add = [&](char16_t unit) {
        const qsizetype index = length++;
        foldedUnits[index] = unit;
        const quint8 classOfUnit = classes[unit];
        if (classOfUnit & (LetterClass | NumberClass)) {
            if (start < 0) {
                start = index;
                hash = StringViewHash::basis;
            }
            hash = StringViewHash::step(hash, unit);
            keptHash = hash;
            keptEnd = index + 1;
            hasNumber = hasNumber || (classOfUnit & NumberClass);
        } else if (start >= 0) {
            if (classOfUnit & JoinerClass)
                hash = StringViewHash::step(hash, unit);
            else
                keepToken();
        }
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = units[index];
        if (unit < 0x80) {
            add(unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit);
            continue;
        }
        for (const QChar foldedUnit : foldedSimpleCharacter(unit))
            add(foldedUnit.unicode());
    }
    if (start >= 0)
        keepToken();
}

// ASCII text, by far the most common, folds by lower-casing alone, one code unit for one: the
// walk skips to the start of a token, then runs to its end, folding and hashing only the units of
// tokens. `folded` only grows, and only the units of tokens are written.
void appendAsciiTokens(QStringView text, QString& folded, std::vector<Token>& output, TokenDictionary* dictionary)
{
    if (folded.size() < text.size())
        folded.resize(text.size());
    char16_t* const foldedUnits = reinterpret_cast<char16_t*>(folded.data());
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    const quint8* const classes = simpleCharacterClasses();
    constexpr quint8 tokenClasses = LetterClass | NumberClass;
    qsizetype index = 0;
    while (true) {
        while (index < size && !(classes[units[index]] & tokenClasses))
            ++index;
        if (index == size)
            return;
        const qsizetype start = index;
        quint64 hash = StringViewHash::basis;
        quint8 seenClasses = 0;
        while (true) {
            for (; index < size; ++index) {
                const char16_t unit = units[index];
                const quint8 classOfUnit = classes[unit];
                if (!(classOfUnit & tokenClasses))
                    break;
                const char16_t lowered = char16_t(unit - u'A') < 26 ? char16_t(unit + (u'a' - u'A')) : unit;
                foldedUnits[index] = lowered;
                hash = StringViewHash::step(hash, lowered);
                seenClasses |= classOfUnit;
            }
            // Joiners stay in the token only when a letter or number follows them.
            qsizetype joinersEnd = index;
            quint64 joinedHash = hash;
            for (; joinersEnd < size && (classes[units[joinersEnd]] & JoinerClass); ++joinersEnd) {
                foldedUnits[joinersEnd] = units[joinersEnd];
                joinedHash = StringViewHash::step(joinedHash, units[joinersEnd]);
            }
            if (joinersEnd == index || joinersEnd == size || !(classes[units[joinersEnd]] & tokenClasses))
                break;
            index = joinersEnd;
            hash = joinedHash;
        }
        const qsizetype keptEnd = index;
        const quint64 keptHash = hash;
        keepHashed(QStringView(foldedUnits + start, keptEnd - start), size_t(keptHash), keptEnd - start,
            seenClasses & NumberClass, output, dictionary);
    }
}

// The tokenizer's walk over simple text, where every code unit is a character of its own (a
// carriage return and line feed pair, one character, ends a token either way).
void appendSimpleTokens(QStringView folded, std::vector<Token>& output, TokenDictionary* dictionary)
{
    const quint8* classes = simpleCharacterClasses();
    const char16_t* units = folded.utf16();
    const qsizetype size = folded.size();
    qsizetype start = -1;
    qsizetype keptEnd = 0;
    bool hasNumber = false;
    for (qsizetype index = 0; index < size; ++index) {
        const quint8 classOfUnit = classes[units[index]];
        if (classOfUnit & (LetterClass | NumberClass)) {
            if (start < 0)
                start = index;
            keptEnd = index + 1;
            hasNumber = hasNumber || (classOfUnit & NumberClass);
        } else if (start >= 0 && !(classOfUnit & JoinerClass)) {
            keep(folded.mid(start, keptEnd - start), keptEnd - start, hasNumber, output, dictionary);
            start = -1;
            hasNumber = false;
        }
    }
    if (start >= 0)
        keep(folded.mid(start, keptEnd - start), keptEnd - start, hasNumber, output, dictionary);
}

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
        if (m_start >= 0)
            keep(m_folded.mid(m_start, m_keptEnd - m_start), m_keptLength, m_hasNumber, m_output, m_dictionary);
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
    if (isSimpleText(folded)) {
        appendSimpleTokens(folded, output, dictionary);
        return;
    }
    TokenBuilder builder(folded, output, dictionary);
    forEachCharacter(folded, [&](QStringView character, char32_t codePoint) { builder.add(character, codePoint); });
    builder.end();
}

void appendTokensOf(QStringView text, QString& folded, std::vector<Token>& output, TokenDictionary* dictionary)
{
    if (isAscii(text)) {
        appendAsciiTokens(text, folded, output, dictionary);
        return;
    }
    if (foldsToSimpleText(text)) {
        appendSimpleTextTokens(text, folded, output, dictionary);
        return;
    }
    foldForTokens(text, folded);
    appendTokens(folded, output, dictionary);
}

TokenizedText::TokenizedText(QStringView text, TokenDictionary* dictionary)
{
    appendTokensOf(text, m_folded, m_tokens, dictionary);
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
