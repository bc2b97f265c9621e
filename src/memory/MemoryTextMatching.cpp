#include "memory/MemoryTextMatching.h"

#include "core/UnicodeText.h"
#include "memory/EditDistance.h"
#include "memory/MemoryCharacters.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace scrivlet {
namespace MemoryText {
namespace {

constexpr qsizetype shortestCompactMention = 6;
// The runs of the compact text's filter: as long as the shortest part looked for, hashed into 2^16 bits.
constexpr qsizetype filterRunLength = shortestCompactMention;
constexpr size_t filterBits = size_t(1) << 16;

size_t runHash(const char16_t* units)
{
    quint64 hash = 14695981039346656037ULL;
    for (qsizetype index = 0; index < filterRunLength; ++index)
        hash = (hash ^ units[index]) * 1099511628211ULL;
    return size_t(hash >> 48);
}
constexpr double nameWeightFactor = 2.5;

// Horspool's substring search, skipping ahead by up to the needle's length: every word memory is
// looked for in the whole compact text of the draft. The skip table is keyed by the low byte of a
// code unit, which can only make a skip shorter, never wrong.
bool contains(QStringView haystack, QStringView needle)
{
    const qsizetype length = needle.size();
    if (length == 0)
        return true;
    if (length > haystack.size())
        return false;
    std::array<qsizetype, 256> skip;
    skip.fill(length);
    for (qsizetype index = 0; index + 1 < length; ++index)
        skip[needle[index].unicode() & 0xFF] = length - 1 - index;
    const QChar last = needle[length - 1];
    for (qsizetype position = 0; position + length <= haystack.size();) {
        const QChar end = haystack[position + length - 1];
        if (end == last && haystack.mid(position, length - 1) == needle.first(length - 1))
            return true;
        position += skip[end.unicode() & 0xFF];
    }
    return false;
}

bool endsSentence(QStringView character)
{
    return character == u"." || character == u"!" || character == u"?" || character == u":";
}

// nameTokens' walk, one character at a time: words split at white space, each trimmed of
// punctuation, a word a name when it has an inner capital or a capital where no sentence starts.
// An uppercase character is never punctuation, so a capital after the first kept character always
// lies inside the trimmed word. Every token of a name is handed to `onName`, perhaps more than once.
template <typename OnName> class NameFinder
{
public:
    NameFinder(OnName onName, NameSearchRoom& room)
        : m_onName(std::move(onName))
        , m_room(room)
    { }

    void add(QStringView character, char32_t codePoint)
    {
        if (isWhiteSpace(codePoint)) {
            endWord();
            return;
        }
        m_lastCharacter = character;
        if (isPunctuation(codePoint))
            return;
        const bool uppercase = isUppercase(character, codePoint);
        if (m_kept.isEmpty()) {
            m_kept = character;
            m_startsWithCapital = uppercase;
        } else {
            m_kept = QStringView(m_kept.data(), character.data() + character.size());
            m_innerCapital = m_innerCapital || uppercase;
        }
    }

    void endWord()
    {
        if (m_lastCharacter.isEmpty())
            return;
        addWord(m_kept, m_startsWithCapital, m_innerCapital, endsSentence(m_lastCharacter));
        m_lastCharacter = {};
        m_kept = {};
        m_startsWithCapital = false;
        m_innerCapital = false;
    }

    // A whole word, trimmed of punctuation, told whether it ends with a character that ends a sentence.
    void addWord(QStringView kept, bool startsWithCapital, bool innerCapital, bool endsSentence)
    {
        if (innerCapital || (startsWithCapital && !m_sentenceStart))
            addTokensOf(kept);
        m_sentenceStart = endsSentence;
    }

private:
    void addTokensOf(QStringView word)
    {
        m_room.tokens.clear();
        appendTokensOf(word, m_room.foldedWord, m_room.tokens);
        for (const Token& token : m_room.tokens)
            m_onName(token.text);
    }

    OnName m_onName;
    NameSearchRoom& m_room;

    QStringView m_lastCharacter; // empty between words
    QStringView m_kept; // the word from its first to its last character that is not punctuation
    bool m_startsWithCapital = false;
    bool m_innerCapital = false;
    bool m_sentenceStart = true;
};

// The same walk over simple text, a code unit at a time, its classes from the table (a carriage
// return and line feed pair is white space either way).
template <typename OnName> void findSimpleNames(QStringView text, NameFinder<OnName>& finder)
{
    const quint8* classes = simpleCharacterClasses();
    const char16_t* units = text.utf16();
    bool inWord = false;
    quint8 lastClasses = 0;
    qsizetype keptStart = -1;
    qsizetype keptEnd = 0;
    bool startsWithCapital = false;
    bool innerCapital = false;
    const auto endWord = [&] {
        const QStringView kept = keptStart < 0 ? QStringView() : text.mid(keptStart, keptEnd - keptStart);
        finder.addWord(kept, startsWithCapital, innerCapital, lastClasses & SentenceEndClass);
        inWord = false;
        keptStart = -1;
        startsWithCapital = false;
        innerCapital = false;
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const quint8 unitClasses = classes[units[index]];
        if (unitClasses & WhiteSpaceClass) {
            if (inWord)
                endWord();
            continue;
        }
        inWord = true;
        lastClasses = unitClasses;
        if (unitClasses & PunctuationClass)
            continue;
        const bool uppercase = unitClasses & UppercaseClass;
        if (keptStart < 0) {
            keptStart = index;
            startsWithCapital = uppercase;
        } else {
            innerCapital = innerCapital || uppercase;
        }
        keptEnd = index + 1;
    }
    if (inWord)
        endWord();
}

template <typename OnName> void findNames(QStringView text, NameSearchRoom& room, OnName onName)
{
    // Every name holds an uppercase character; most texts without one are told at a glance.
    if (!mayHoldUppercase(text))
        return;
    NameFinder<OnName> finder(std::move(onName), room);
    if (isSimpleText(text)) {
        findSimpleNames(text, finder);
        return;
    }
    forEachCharacter(text, [&](QStringView character, char32_t codePoint) { finder.add(character, codePoint); });
    finder.endWord();
}

} // namespace

MentionText::MentionText(QStringView text)
    : folded(foldForMentions(text))
{
    compact.reserve(folded.size());
    forEachCharacter(folded, [&](QStringView character, char32_t codePoint) {
        if (UnicodeText::isAlphabetic(codePoint) || UnicodeText::isNumeric(codePoint))
            compact.append(character);
    });
    m_runBits.assign(filterBits / 64, 0);
    const auto* units = reinterpret_cast<const char16_t*>(compact.utf16());
    for (qsizetype start = 0; start + filterRunLength <= compact.size(); ++start) {
        const size_t bit = runHash(units + start);
        m_runBits[bit / 64] |= quint64(1) << (bit % 64);
    }
}

bool MentionText::compactContains(QStringView part) const
{
    if (part.size() >= filterRunLength) {
        const size_t bit = runHash(part.utf16());
        if (!(m_runBits[bit / 64] >> (bit % 64) & 1))
            return false;
    }
    return contains(compact, part);
}

bool isMentioned(std::span<const Token> wordTokens, const MentionText& text, const TokenSetIndex& textTokens)
{
    if (wordTokens.empty())
        return false;
    auto foundInText = [&](const Token& token) { return textTokens.contains(token) || textTokens.hasNearMiss(token); };
    if (wordTokens.size() == 1) {
        const Token& token = wordTokens.front();
        if (token.length >= shortestCompactMention && text.compactContains(token.text))
            return true;
        return foundInText(token);
    }
    QString phrase;
    for (const Token& token : wordTokens) {
        if (!phrase.isEmpty())
            phrase.append(u' ');
        phrase.append(token.text);
    }
    if (text.folded.contains(phrase))
        return true;
    return std::all_of(wordTokens.begin(), wordTokens.end(), foundInText);
}

double aboutScore(std::span<const Token> memoryTokens, QStringView memoryText, const TokenSetIndex& textTokens,
    const std::function<double(const Token&)>& weightOf, NameSearchRoom* room)
{
    if (memoryTokens.empty())
        return 0;
    // Which of the memory's tokens are names.
    QVarLengthArray<bool, 32> names(qsizetype(memoryTokens.size()), false);
    NameSearchRoom ownRoom;
    findNames(memoryText, room ? *room : ownRoom, [&](QStringView name) {
        for (size_t index = 0; index < memoryTokens.size(); ++index)
            names[qsizetype(index)] = names[qsizetype(index)] || memoryTokens[index].text == name;
    });
    double total = 0;
    double matched = 0;
    for (size_t index = 0; index < memoryTokens.size(); ++index) {
        const Token& token = memoryTokens[index];
        const bool isName = names[qsizetype(index)];
        const double weight = weightOf(token) * (isName ? nameWeightFactor : 1.0);
        total += weight;
        if (textTokens.contains(token) || textTokens.hasPrefixRelative(token)
            || (isName && textTokens.hasNearMiss(token)))
            matched += weight;
    }
    return total > 0 ? matched / total : 0;
}

} // namespace MemoryText

namespace MemoryRanker {
namespace {

// The index of a caller's token set; the views point into `tokens`, which must outlive it.
MemoryText::TokenSetIndex indexOf(const QSet<QString>& tokens)
{
    std::vector<MemoryText::Token> shaped;
    shaped.reserve(tokens.size());
    for (const QString& token : tokens)
        shaped.push_back(MemoryText::tokenFrom(token));
    return MemoryText::TokenSetIndex(shaped);
}

QStringList normalizedCharacters(const QString& text)
{
    QStringList characters = UnicodeText::characters(text);
    for (QString& character : characters)
        character = character.normalized(QString::NormalizationForm_C);
    return characters;
}

} // namespace

QStringList tokens(const QString& text, bool keepStopWords)
{
    QStringList result;
    const MemoryText::TokenizedText tokenized(text);
    for (const MemoryText::Token& token : tokenized.tokens()) {
        if (keepStopWords || !token.isStopWord)
            result.append(token.text.toString());
    }
    return result;
}

int editDistance(const QString& first, const QString& second, int limit)
{
    return MemoryText::alignmentDistance(normalizedCharacters(first), normalizedCharacters(second), limit);
}

bool isMentioned(const QString& word, const QString& text, const QSet<QString>& textTokens)
{
    const MemoryText::TokenizedText wordTokens(word);
    return MemoryText::isMentioned(wordTokens.tokens(), MemoryText::MentionText(text), indexOf(textTokens));
}

QSet<QString> nameTokens(const QString& text)
{
    QSet<QString> names;
    MemoryText::NameSearchRoom room;
    MemoryText::findNames(text, room, [&](QStringView name) { names.insert(name.toString()); });
    return names;
}

double aboutScore(const QString& memoryText, const QSet<QString>& textTokens, const QHash<QString, double>& weights)
{
    const auto weightOf = [&](const MemoryText::Token& token) { return weights.value(token.text.toString(), 1.0); };
    return MemoryText::aboutScore(
        MemoryText::TokenizedText(memoryText).distinctSearchTokens(), memoryText, indexOf(textTokens), weightOf);
}

} // namespace MemoryRanker
} // namespace scrivlet
