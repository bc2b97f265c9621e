#pragma once

#include <QString>
#include <QStringList>

namespace scrivlet {

// The Unicode rules every text routine of the program shares (memory matching, the word diff,
// prompt assembly, the palette's matching). A "character" is a user-perceived character, an
// extended grapheme cluster, never a code unit; classes look at a character's first code point.
// Nothing here applies a locale.
namespace UnicodeText {

QStringList characters(const QString& text);
qsizetype characterCount(const QString& text);
// The first `count` characters of `text` (all of it when it is shorter).
QString leftCharacters(const QString& text, qsizetype count);

char32_t firstCodePoint(const QString& character);

bool isAlphabetic(char32_t codePoint); // Unicode property Alphabetic
bool isNumeric(char32_t codePoint); // Numeric_Type decimal, digit or numeric
bool isWhiteSpace(char32_t codePoint); // Unicode property White_Space
bool isPunctuation(char32_t codePoint); // general categories Pc Pd Ps Pe Pi Pf Po
bool isLetterCategory(char32_t codePoint); // general categories L*
bool isUppercase(char32_t codePoint); // Unicode property Uppercase
bool isCased(char32_t codePoint); // Unicode property Cased

// The same tests on a whole character (its first code point).
bool isAlphabetic(const QString& character);
bool isNumeric(const QString& character);
bool isWhiteSpace(const QString& character);
bool isPunctuation(const QString& character);

// Full case folding (to lower case), independent of the locale.
QString foldCase(const QString& text);
// Accents and other combining marks removed ("naïve" → "naive"); the result is in NFC.
QString foldDiacritics(const QString& text);
// Full-width and half-width forms replaced by their normal forms ("Ａ" → "A").
QString foldWidth(const QString& text);

// Equal under Unicode canonical equivalence (a precomposed "é" equals "e" + U+0301).
bool canonicallyEqual(const QString& first, const QString& second);
// Equal ignoring case, under canonical equivalence.
bool equalIgnoringCase(const QString& first, const QString& second);

// Trimmed of white space (line breaks included) at both ends.
QString trimmedWhiteSpace(const QString& text);

} // namespace UnicodeText
} // namespace scrivlet
