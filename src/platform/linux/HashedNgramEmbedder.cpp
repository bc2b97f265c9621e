/*
 * Turns a text into a fixed-size numeric vector without a language model. The text is folded and
 * cut into words; each word, neighbouring pair and three-unit piece is hashed to a place and a
 * sign, and its weight is added there. The sum is scaled to length 1, so the dot product of two
 * vectors is their cosine similarity. Changing the hash, a tag, a weight or the dimension makes
 * new vectors incomparable with earlier ones.
 */
#include "platform/linux/HashedNgramEmbedder.h"

#include "core/UnicodeText.h"

#include <QStringList>

#include <cmath>

namespace scrivlet {
namespace {

// FNV-1a over UTF-16 code units with a kind tag, so that a word, a pair and a piece never share a
// hash by accident. Fixed, unlike qHash, which is seeded per process.
quint64 featureHash(QStringView feature, char16_t kind)
{
    quint64 hash = 14695981039346656037ULL;
    // The tag goes in first, so equal text of different kinds gets different hashes. The product
    // wraps modulo 2^64, as FNV-1a requires.
    hash = (hash ^ kind) * 1099511628211ULL;
    for (const QChar character : feature)
        hash = (hash ^ character.unicode()) * 1099511628211ULL;
    return hash;
}

void addFeature(std::vector<double>& vector, QStringView feature, char16_t kind, double weight)
{
    const quint64 hash = featureHash(feature, kind);
    const size_t place = size_t(hash % HashedNgramEmbedder::dimensions);
    // The place comes from the low nine bits (512 places) and the sign from the top bit, so
    // features sharing a place may partly cancel instead of always adding up.
    vector[place] += (hash >> 63) ? -weight : weight;
}

QStringList wordsOf(const QString& text)
{
    const QString folded = UnicodeText::foldDiacritics(UnicodeText::foldCase(text));
    QStringList words;
    QString word;
    for (const QString& character : UnicodeText::characters(folded)) {
        if (UnicodeText::isAlphabetic(character) || UnicodeText::isNumeric(character)) {
            word.append(character);
        } else if (!word.isEmpty()) {
            words.append(std::exchange(word, {}));
        }
    }
    // A text ending in a letter or digit has no separator after its last word, so that word is
    // added here.
    if (!word.isEmpty())
        words.append(word);
    return words;
}

} // namespace

std::optional<std::vector<double>> HashedNgramEmbedder::vector(const QString& text)
{
    const QStringList words = wordsOf(text);
    if (words.isEmpty())
        return std::nullopt;
    std::vector<double> vector(dimensions, 0.0);
    for (qsizetype index = 0; index < words.size(); ++index) {
        addFeature(vector, words[index], u'w', 1.0);
        if (index + 1 < words.size())
            addFeature(vector, QString(words[index] + u' ' + words[index + 1]), u'p', 0.7);
        const QString padded = u'<' + words[index] + u'>';
        // For "cat" the padded form "<cat>" gives "<ca", "cat" and "at>". The marks tell word
        // starts and ends from the middle, and give even a one-letter word one piece.
        for (qsizetype start = 0; start + 3 <= padded.size(); ++start)
            addFeature(vector, QStringView(padded).mid(start, 3), u'g', 0.4);
    }
    double squares = 0;
    for (const double value : vector)
        squares += value * value;
    // Opposite signs can cancel to an all-zero vector, which can't be scaled: the division would
    // be by zero.
    if (squares <= 0)
        return std::nullopt;
    const double length = std::sqrt(squares);
    for (double& value : vector)
        value /= length;
    return vector;
}

} // namespace scrivlet
