#include "memory/MemoryTextMatching.h"

#include "core/UnicodeText.h"
#include "memory/EditDistance.h"
#include "memory/MemoryCharacters.h"

#include <algorithm>
#include <array>

namespace scrivlet {
namespace MemoryText {
namespace {

constexpr qsizetype shortestCompactMention = 6;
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

bool isWhiteSpace(char32_t codePoint)
{
    if (codePoint < 0x80)
        return codePoint == U' ' || (codePoint >= U'\t' && codePoint <= U'\r');
    return UnicodeText::isWhiteSpace(codePoint);
}

bool isPunctuation(char32_t codePoint)
{
    if (codePoint < 0x80) {
        // The ASCII characters of the categories Pc Pd Ps Pe Pi Pf Po: !"#%&'()*,-./:;?@[\]_{}
        constexpr quint64 low = (1ULL << '!') | (1ULL << '"') | (1ULL << '#') | (1ULL << '%') | (1ULL << '&')
            | (1ULL << '\'') | (1ULL << '(') | (1ULL << ')') | (1ULL << '*') | (1ULL << ',') | (1ULL << '-')
            | (1ULL << '.') | (1ULL << '/') | (1ULL << ':') | (1ULL << ';') | (1ULL << '?');
        constexpr quint64 high = (1ULL << ('@' - 64)) | (1ULL << ('[' - 64)) | (1ULL << ('\\' - 64))
            | (1ULL << (']' - 64)) | (1ULL << ('_' - 64)) | (1ULL << ('{' - 64)) | (1ULL << ('}' - 64));
        return codePoint < 64 ? (low >> codePoint) & 1 : (high >> (codePoint - 64)) & 1;
    }
    return UnicodeText::isPunctuation(codePoint);
}

bool endsSentence(QStringView character)
{
    return character == u"." || character == u"!" || character == u"?" || character == u":";
}

// nameTokens' walk, one character at a time: words split at white space, each trimmed of
// punctuation, a word a name when it has an inner capital or a capital where no sentence starts.
// An uppercase character is never punctuation, so a capital after the first kept character always
// lies inside the trimmed word.
class NameFinder
{
public:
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
        if (m_innerCapital || (m_startsWithCapital && !m_sentenceStart))
            addTokensOf(m_kept);
        m_sentenceStart = endsSentence(m_lastCharacter);
        m_lastCharacter = {};
        m_kept = {};
        m_startsWithCapital = false;
        m_innerCapital = false;
    }

    // The distinct name tokens, as views into foldings the finder keeps.
    const std::vector<QStringView>& names() const { return m_names; }

private:
    void addTokensOf(QStringView word)
    {
        m_foldedWords.push_back(foldForTokens(word));
        m_tokens.clear();
        appendTokens(m_foldedWords.back(), m_tokens);
        for (const Token& token : m_tokens) {
            if (std::find(m_names.begin(), m_names.end(), token.text) == m_names.end())
                m_names.push_back(token.text);
        }
    }

    QStringView m_lastCharacter; // empty between words
    QStringView m_kept; // the word from its first to its last character that is not punctuation
    bool m_startsWithCapital = false;
    bool m_innerCapital = false;
    bool m_sentenceStart = true;
    std::vector<QString> m_foldedWords;
    std::vector<Token> m_tokens;
    std::vector<QStringView> m_names;
};

void findNames(QStringView text, NameFinder& finder)
{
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
}

bool isMentioned(std::span<const Token> wordTokens, const MentionText& text, const TokenSetIndex& textTokens)
{
    if (wordTokens.empty())
        return false;
    auto foundInText = [&](const Token& token) { return textTokens.contains(token) || textTokens.hasNearMiss(token); };
    if (wordTokens.size() == 1) {
        const Token& token = wordTokens.front();
        if (token.length >= shortestCompactMention && contains(text.compact, token.text))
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
    const std::function<double(const Token&)>& weightOf)
{
    if (memoryTokens.empty())
        return 0;
    NameFinder finder;
    findNames(memoryText, finder);
    const std::vector<QStringView>& names = finder.names();
    double total = 0;
    double matched = 0;
    for (const Token& token : memoryTokens) {
        const bool isName = std::find(names.begin(), names.end(), token.text) != names.end();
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
    MemoryText::NameFinder finder;
    MemoryText::findNames(text, finder);
    QSet<QString> names;
    for (const QStringView name : finder.names())
        names.insert(name.toString());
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
