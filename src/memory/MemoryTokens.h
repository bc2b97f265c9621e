#pragma once

#include <QString>
#include <QStringView>

#include <unordered_set>
#include <vector>

namespace scrivlet::MemoryText {

class TokenDictionary;

// FNV-1a over the code units: tokens are short, and this is several times cheaper than qHash,
// which ranking calls for every token of every memory.
struct StringViewHash
{
    static constexpr quint64 basis = 14695981039346656037ULL;
    static constexpr quint64 step(quint64 hash, char16_t unit) { return (hash ^ unit) * 1099511628211ULL; }

    size_t operator()(QStringView text) const noexcept
    {
        quint64 hash = basis;
        for (const QChar character : text)
            hash = step(hash, character.unicode());
        return size_t(hash);
    }
};

using TokenViewSet = std::unordered_set<QStringView, StringViewHash>;

// One token: a folded run of letters and numbers, joiners allowed inside.
struct Token
{
    QStringView text;
    qsizetype length = 0; // in characters
    bool hasNumber = false;
    bool isStopWord = false;
    // The token's number in the ranking's TokenDictionary, or -1 outside a ranking.
    int id = -1;

    // One code unit per character, so that character positions are code-unit positions.
    bool isSimple() const { return length == text.size(); }
};

bool isStopWord(QStringView token);
// The shape of a token given as text (its length, whether it holds a number, whether it is a stop word).
Token tokenFrom(QStringView text);

// Cuts a text already folded for tokens into its tokens, appended to `output` as views into
// `folded`; with a dictionary every token also gets its number there, and views the dictionary's
// copy instead.
void appendTokens(QStringView folded, std::vector<Token>& output, TokenDictionary* dictionary = nullptr);

// Folds `text` for tokens into `folded`, whose room is reused from one text to the next, and cuts
// it as appendTokens does. Only the stretches of `folded` the tokens view are sure to hold the
// folding.
void appendTokensOf(
    QStringView text, QString& folded, std::vector<Token>& output, TokenDictionary* dictionary = nullptr);

// A text folded for tokens and cut into them, stop words kept and marked. The tokens are views into
// the object's own folded copy: it can be moved but not copied. With a dictionary every token also
// gets its number there.
class TokenizedText
{
public:
    explicit TokenizedText(QStringView text, TokenDictionary* dictionary = nullptr);
    TokenizedText(TokenizedText&&) = default;
    TokenizedText& operator=(TokenizedText&&) = default;
    TokenizedText(const TokenizedText&) = delete;
    TokenizedText& operator=(const TokenizedText&) = delete;

    // Every token in text order, duplicates and stop words kept.
    const std::vector<Token>& tokens() const { return m_tokens; }
    // The tokens that are not stop words, each once, in order of first appearance.
    std::vector<Token> distinctSearchTokens() const;

private:
    QString m_folded;
    std::vector<Token> m_tokens;
};

} // namespace scrivlet::MemoryText
