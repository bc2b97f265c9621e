#pragma once

#include <QString>
#include <QStringView>
#include <QTextBoundaryFinder>

namespace scrivlet::MemoryText {

// The character walk and the foldings of memory matching. Ranking walks every memory before every
// request, so simple text, by far the most common, takes a short path: below U+0300 (ASCII, Latin-1
// and Latin Extended, no combining marks, no surrogates) each code unit is a character, except a
// carriage return followed by a line feed, which is one, and each folds on its own.

bool isAscii(QStringView text);
// Every code unit below U+0300.
bool isSimpleText(QStringView text);

// The classes of matching, by a character's first code point.
bool isLetter(char32_t codePoint); // Alphabetic
bool isNumber(char32_t codePoint); // a numeric type
bool isWhiteSpace(char32_t codePoint);
bool isPunctuation(char32_t codePoint); // Pc Pd Ps Pe Pi Pf Po

// The same classes for a code unit below U+0300 standing as a character of its own, as bits, so
// that the walks over simple text ask a table instead of the Unicode library.
enum SimpleCharacterClass : quint8 {
    LetterClass = 1,
    NumberClass = 2,
    JoinerClass = 4,
    WhiteSpaceClass = 8,
    PunctuationClass = 16,
    UppercaseClass = 32,
    SentenceEndClass = 64, // . ! ? :
};
// Indexed by code unit, below U+0300.
const quint8* simpleCharacterClasses();
// Whether `text` may hold an uppercase character: simple text is asked unit by unit, and any other
// text may.
bool mayHoldUppercase(QStringView text);

// Calls visit(character, firstCodePoint) for every user-perceived character of `text`, in order;
// `character` is a view into `text`.
template <typename Visit> void forEachCharacter(QStringView text, Visit&& visit)
{
    if (isSimpleText(text)) {
        for (qsizetype index = 0; index < text.size(); ++index) {
            const qsizetype length
                = text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n' ? 2 : 1;
            visit(QStringView(text.data() + index, length), char32_t(text[index].unicode()));
            index += length - 1;
        }
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QStringView character = text.mid(start, end - start);
        const char32_t codePoint
            = character.size() > 1 && character[0].isHighSurrogate() && character[1].isLowSurrogate()
            ? QChar::surrogateToUcs4(character[0], character[1])
            : char32_t(character[0].unicode());
        visit(character, codePoint);
        start = end;
    }
}

qsizetype characterCount(QStringView text);
// The first `count` characters of `text` (all of it when it is shorter).
QStringView leadingCharacters(QStringView text, qsizetype count);

// The token folding of a code unit below U+0300 standing as a character of its own.
QStringView foldedSimpleCharacter(char16_t character);
// The most code units such a folding has.
qsizetype longestSimpleFolding();
// Simple text whose folding is simple text again.
bool foldsToSimpleText(QStringView text);

// Token folding: case, diacritics and width, no locale; the result is in NFC.
QString foldForTokens(QStringView text);
// The same into `output`, whose room is reused from one text to the next.
void foldForTokens(QStringView text, QString& output);
// Mention folding: case and diacritics only.
QString foldForMentions(QStringView text);

// A character of one code point with the Uppercase property; otherwise one that upper-casing leaves
// unchanged and that is cased.
bool isUppercaseCharacter(QStringView character, char32_t firstCodePoint);
// The same, with plain ASCII letters decided on the spot.
inline bool isUppercase(QStringView character, char32_t firstCodePoint)
{
    if (firstCodePoint < 0x80 && character.size() == 1)
        return firstCodePoint >= U'A' && firstCodePoint <= U'Z';
    return isUppercaseCharacter(character, firstCodePoint);
}

// The four characters that may stand inside a token but never at its ends: ' ’ - .
inline bool isJoiner(char32_t codePoint)
{
    return codePoint == U'\'' || codePoint == U'\u2019' || codePoint == U'-' || codePoint == U'.';
}

} // namespace scrivlet::MemoryText
