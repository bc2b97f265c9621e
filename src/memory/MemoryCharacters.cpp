/*
 * Classifies, counts and folds the characters of a text, with a short path for text below U+0300.
 * That path reads two tables, one of foldings and one of class bits, each built on first use from
 * the general Unicode functions and constant afterwards. Text with any higher code unit goes
 * through the general functions as a whole, since its characters may combine.
 */
#include "memory/MemoryCharacters.h"

#include "core/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace scrivlet::MemoryText {
namespace {

constexpr char16_t simpleTextEnd = 0x300;

// Below U+0300 no character combines with its neighbours, width folding changes nothing, and the
// case and diacritic foldings of a text are those of its characters one by one. The folded form of
// each is worked out once, by the general rules.
struct SimpleFoldings
{
    std::array<QString, simpleTextEnd> folded;
    std::array<bool, simpleTextEnd> staysSimple;
    // In code units; starts at 1 and grows while the table is built.
    qsizetype longest = 1;
};

const SimpleFoldings& simpleFoldings()
{
    // A local static is initialised once even when several threads arrive together, and is only
    // read after that.
    static const SimpleFoldings foldings = [] {
        SimpleFoldings built;
        for (char16_t code = 0; code < simpleTextEnd; ++code) {
            const QString folded = UnicodeText::foldDiacritics(UnicodeText::foldCase(QString(QChar(code))));
            built.folded[code] = folded;
            built.longest = std::max(built.longest, folded.size());
            // "µ" folds to a Greek letter, for one.
            built.staysSimple[code]
                = std::all_of(folded.begin(), folded.end(), [](QChar unit) { return unit.unicode() < simpleTextEnd; });
        }
        return built;
    }();
    return foldings;
}

// `text` must not be a view into `folded`, which is resized and overwritten while `text` is still
// being read.
void foldSimpleText(QStringView text, QString& folded)
{
    folded.resize(text.size());
    QChar* output = folded.data();
    qsizetype length = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t code = text[index].unicode();
        if (code < 0x80) {
            // Capital ASCII letters lie 32 below their small forms: 'A' is 65 and 'a' is 97.
            output[length++] = QChar(code >= u'A' && code <= u'Z' ? char16_t(code + 32) : code);
            continue;
        }
        const QStringView replacement = foldedSimpleCharacter(code);
        // Room for the replacement and for one unit of each code unit still to come, which the
        // ASCII branch above writes without looking: a longer replacement ("ß" is "ss") must not
        // push those past the end.
        const qsizetype needed = length + replacement.size() + (text.size() - index - 1);
        // For "aßb" the buffer starts with 3 units. At "ß" one is written, two are to come and one
        // unit is left, so 4 are needed and it grows to 12. Growing may move the data, so the
        // output pointer is fetched again.
        if (needed > folded.size()) {
            folded.resize(needed + 8);
            output = folded.data();
        }
        std::copy(replacement.begin(), replacement.end(), output + length);
        length += replacement.size();
    }
    // Cuts off the spare room, which the loop did not write.
    folded.truncate(length);
}

QString foldSimpleText(QStringView text)
{
    QString folded;
    foldSimpleText(text, folded);
    return folded;
}

} // namespace

// `character` must be below U+0300, as the index is not checked. The view points into the static
// table and so outlives the call.
QStringView foldedSimpleCharacter(char16_t character)
{
    return simpleFoldings().folded[character];
}

qsizetype longestSimpleFolding()
{
    return simpleFoldings().longest;
}

bool foldsToSimpleText(QStringView text)
{
    if (isAscii(text))
        return true;
    const std::array<bool, simpleTextEnd>& staysSimple = simpleFoldings().staysSimple;
    return std::all_of(text.begin(), text.end(),
        [&](QChar character) { return character.unicode() < simpleTextEnd && staysSimple[character.unicode()]; });
}

bool isAscii(QStringView text)
{
    // Four code units at a time: any bit from 0x80 up in any of them makes the text not ASCII.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    quint64 bits = 0;
    qsizetype index = 0;
    for (; index + 4 <= size; index += 4) {
        quint64 four;
        // Copying the bytes avoids reading char16_t data through a pointer of another type or
        // alignment.
        std::memcpy(&four, units + index, sizeof four);
        bits |= four;
    }
    for (; index < size; ++index)
        bits |= units[index];
    // Each 16-bit lane is tested with 0xFF80, so 0x7F passes and 0x80 does not. The leftover units
    // went into the lowest lane and are covered as well. Empty text leaves no bits set and counts
    // as ASCII.
    return (bits & 0xFF80FF80FF80FF80ULL) == 0;
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&](QStringView, char32_t) { ++count; });
    return count;
}

QStringView leadingCharacters(QStringView text, qsizetype count)
{
    qsizetype seen = 0;
    // -1 means the end is not found yet; a count of zero or less settles it at 0.
    qsizetype end = count > 0 ? -1 : 0;
    forEachCharacter(text, [&](QStringView character, char32_t) {
        // The walk cannot be stopped, so once `end` is set later characters are passed over. In
        // "a\r\nb" a count of 2 gives 3, because the line break is one character of two units.
        if (end < 0 && ++seen == count)
            end = character.data() + character.size() - text.data();
    });
    return end < 0 ? text : text.left(end);
}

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

bool isWhiteSpace(char32_t codePoint)
{
    // The range runs from 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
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
        // Two 64-bit sets cover ASCII. '_' is 95, so it is looked up as bit 31 of `high`.
        return codePoint < 64 ? (low >> codePoint) & 1 : (high >> (codePoint - 64)) & 1;
    }
    return UnicodeText::isPunctuation(codePoint);
}

// The predicates called while the table is built must not ask the table themselves, or its
// initialisation would enter itself again.
const quint8* simpleCharacterClasses()
{
    static const std::array<quint8, simpleTextEnd> table = [] {
        std::array<quint8, simpleTextEnd> built {};
        for (char16_t code = 0; code < simpleTextEnd; ++code) {
            const QChar character(code);
            const auto bit = [](bool holds, SimpleCharacterClass value) { return holds ? quint8(value) : quint8(0); };
            // The classes overlap: 'A' gets 1 + 32 = 33, and '.' gets 4 + 16 + 64 = 84 as joiner,
            // punctuation and sentence end.
            built[code] = bit(isLetter(code), LetterClass) | bit(isNumber(code), NumberClass)
                | bit(isJoiner(code), JoinerClass) | bit(isWhiteSpace(code), WhiteSpaceClass)
                | bit(isPunctuation(code), PunctuationClass)
                | bit(isUppercase(QStringView(&character, 1), code), UppercaseClass)
                | bit(code == u'.' || code == u'!' || code == u'?' || code == u':', SentenceEndClass);
        }
        return built;
    }();
    return table.data();
}

bool isSimpleText(QStringView text)
{
    if (isAscii(text))
        return true;
    return std::all_of(text.begin(), text.end(), [](QChar character) { return character.unicode() < simpleTextEnd; });
}

// False is certain, true is only a maybe: a single unit from U+0300 up is enough for it.
bool mayHoldUppercase(QStringView text)
{
    const quint8* const classes = simpleCharacterClasses();
    return std::any_of(text.begin(), text.end(), [&](QChar character) {
        const char16_t unit = character.unicode();
        return unit >= simpleTextEnd || (classes[unit] & UppercaseClass);
    });
}

QString foldForTokens(QStringView text)
{
    if (isSimpleText(text))
        return foldSimpleText(text);
    // Width goes first, so that the case and diacritic foldings see the ordinary forms of
    // full-width letters.
    const QString widthFolded = UnicodeText::foldWidth(text.toString());
    return UnicodeText::foldDiacritics(UnicodeText::foldCase(widthFolded));
}

void foldForTokens(QStringView text, QString& output)
{
    if (isSimpleText(text))
        foldSimpleText(text, output);
    else
        output = foldForTokens(text);
}

QString foldForMentions(QStringView text)
{
    if (isSimpleText(text))
        return foldSimpleText(text);
    // Width is left alone here, so full-width letters stay distinct from ordinary ones. For simple
    // text both foldings give the same result.
    return UnicodeText::foldDiacritics(UnicodeText::foldCase(text.toString()));
}

bool isUppercaseCharacter(QStringView character, char32_t firstCodePoint)
{
    // A code point above U+FFFF takes two code units, any other takes one; a longer character
    // carries further code points.
    const bool oneCodePoint = character.size() == (firstCodePoint > 0xFFFF ? 2 : 1);
    if (firstCodePoint < 0x80 && oneCodePoint)
        return firstCodePoint >= U'A' && firstCodePoint <= U'Z';
    if (oneCodePoint && UnicodeText::isUppercase(firstCodePoint))
        return true;
    const QString text = character.toString();
    if (text.toUpper() != text)
        return false;
    // Text without case also survives upper-casing, so more proof is needed. "E" with a combining
    // acute changes when lower-cased and counts as uppercase; a carriage return with its line feed
    // does not.
    return oneCodePoint ? UnicodeText::isCased(firstCodePoint) : text.toLower() != text;
}

} // namespace scrivlet::MemoryText
