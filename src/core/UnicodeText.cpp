/*
 * Splits, classifies, folds and compares text by Unicode rules, using Qt for grapheme boundaries
 * and normalization and ICU for character properties and full case folding. A character here is a
 * grapheme cluster, which may span several code points, while the classifiers work on one code
 * point. Their string overloads bridge the two by judging a cluster by its first code point. The
 * functions share no state, and the comparisons build on the folding and normalizing ones.
 */
#include "core/UnicodeText.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace scrivlet::UnicodeText {

// Each piece runs from one boundary to the next: "e", a combining acute and "x" give two pieces,
// of 2 and 1 code units.
QStringList characters(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Cuts only at a grapheme boundary, so an accent or surrogate pair is not split. It stops scanning
// once the count is reached, and shorter text comes back whole.
QString leftCharacters(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

// Joins a surrogate pair: D835 and DC00 give 1D400. An unpaired surrogate is returned as it
// stands, and empty text gives 0.
char32_t firstCodePoint(const QString& character)
{
    if (character.isEmpty())
        return 0;
    const QChar first = character.at(0);
    if (first.isHighSurrogate() && character.size() > 1 && character.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, character.at(1));
    return first.unicode();
}

bool isAlphabetic(char32_t codePoint)
{
    return u_hasBinaryProperty(UChar32(codePoint), UCHAR_ALPHABETIC);
}

// Wider than decimal digits: "½" and the Roman numeral "Ⅷ" have a numeric type too.
bool isNumeric(char32_t codePoint)
{
    return u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhiteSpace(char32_t codePoint)
{
    return u_hasBinaryProperty(UChar32(codePoint), UCHAR_WHITE_SPACE);
}

// Symbols such as "+" and "$" belong to other categories and do not count.
bool isPunctuation(char32_t codePoint)
{
    return (U_GET_GC_MASK(UChar32(codePoint)) & U_GC_P_MASK) != 0;
}

// Narrower than the alphabetic property: "Ⅷ" is alphabetic, but its category is a number, not a
// letter.
bool isLetterCategory(char32_t codePoint)
{
    return (U_GET_GC_MASK(UChar32(codePoint)) & U_GC_L_MASK) != 0;
}

bool isUppercase(char32_t codePoint)
{
    return u_hasBinaryProperty(UChar32(codePoint), UCHAR_UPPERCASE);
}

bool isCased(char32_t codePoint)
{
    return u_hasBinaryProperty(UChar32(codePoint), UCHAR_CASED);
}

bool isAlphabetic(const QString& character)
{
    return !character.isEmpty() && isAlphabetic(firstCodePoint(character));
}

bool isNumeric(const QString& character)
{
    return !character.isEmpty() && isNumeric(firstCodePoint(character));
}

bool isWhiteSpace(const QString& character)
{
    return !character.isEmpty() && isWhiteSpace(firstCodePoint(character));
}

bool isPunctuation(const QString& character)
{
    return !character.isEmpty() && isPunctuation(firstCodePoint(character));
}

QString foldCase(const QString& text)
{
    // Full folding ("ß" → "ss"); QString::toCaseFolded() does only the simple one-to-one folding.
    if (text.isEmpty())
        return text;
    // Full folding yields at most three code units for one: "ΐ" becomes a base letter and two
    // marks. Filling the buffer exactly only raises a missing-terminator warning, which U_FAILURE
    // does not treat as an error.
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
        reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    folded.truncate(length);
    return folded;
}

QString foldDiacritics(const QString& text)
{
    // Decomposition separates accents from their letters, so "é" becomes "e" and a mark that is
    // dropped below. A letter without a decomposition, such as "ø", stays whole.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (qsizetype index = 0; index < decomposed.size(); ++index) {
        char32_t codePoint = decomposed.at(index).unicode();
        qsizetype length = 1;
        if (decomposed.at(index).isHighSurrogate() && index + 1 < decomposed.size()) {
            codePoint = QChar::surrogateToUcs4(decomposed.at(index), decomposed.at(index + 1));
            length = 2;
        }
        // Non-spacing and enclosing marks are the accents; spacing marks carry sound in many
        // scripts and stay.
        const auto mask = U_GET_GC_MASK(UChar32(codePoint));
        if (!(mask & (U_GC_MN_MASK | U_GC_ME_MASK)))
            kept.append(decomposed.mid(index, length));
        index += length - 1;
    }
    // Recomposes what decomposition split but the filter kept, such as Hangul syllables.
    return kept.normalized(QString::NormalizationForm_C);
}

QString foldWidth(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        char32_t codePoint = text.at(index).unicode();
        qsizetype length = 1;
        if (text.at(index).isHighSurrogate() && index + 1 < text.size()) {
            codePoint = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
            length = 2;
        }
        const QString piece = text.mid(index, length);
        // Only wide and narrow forms are normalized: "Ａ" becomes "A", while "²" stays, though
        // compatibility normalization of the whole text would make it "2". Each code point is
        // handled alone, so a half-width kana and its voicing mark come out as a letter and a
        // combining mark, not composed.
        const auto decomposition = u_getIntPropertyValue(UChar32(codePoint), UCHAR_DECOMPOSITION_TYPE);
        if (decomposition == U_DT_WIDE || decomposition == U_DT_NARROW)
            result.append(piece.normalized(QString::NormalizationForm_KC));
        else
            result.append(piece);
        index += length - 1;
    }
    return result;
}

bool canonicallyEqual(const QString& first, const QString& second)
{
    return first == second
        || first.normalized(QString::NormalizationForm_C) == second.normalized(QString::NormalizationForm_C);
}

bool equalIgnoringCase(const QString& first, const QString& second)
{
    // Normalizing first makes composed and decomposed input fold alike. Folding can itself leave
    // decomposed text, so the results are compared canonically. "Straße" equals "STRASSE".
    return canonicallyEqual(foldCase(first.normalized(QString::NormalizationForm_C)),
        foldCase(second.normalized(QString::NormalizationForm_C)));
}

QString trimmedWhiteSpace(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Single code units are enough, because Unicode's white space characters all lie below the
    // surrogate range or otherwise within one unit.
    auto codePointAt = [&](qsizetype index) { return char32_t(text.at(index).unicode()); };
    while (start < end && isWhiteSpace(codePointAt(start)))
        ++start;
    // The bound on start makes text of white space alone end as an empty string.
    while (end > start && isWhiteSpace(codePointAt(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace scrivlet::UnicodeText
