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
QStringView foldedSimpleCharacter(char16_t character)
{
    static const std::array<QString, simpleTextEnd> table = [] {
        std::array<QString, simpleTextEnd> built;
        for (char16_t code = 0; code < simpleTextEnd; ++code)
            built[code] = UnicodeText::foldDiacritics(UnicodeText::foldCase(QString(QChar(code))));
        return built;
    }();
    return table[character];
}

QString foldSimpleText(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar* output = folded.data();
    qsizetype length = 0;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x80) {
            output[length++] = QChar(code >= u'A' && code <= u'Z' ? char16_t(code + 32) : code);
            continue;
        }
        const QStringView replacement = foldedSimpleCharacter(code);
        if (length + replacement.size() > folded.size()) {
            folded.resize(folded.size() + replacement.size() + 8);
            output = folded.data();
        }
        std::copy(replacement.begin(), replacement.end(), output + length);
        length += replacement.size();
    }
    folded.truncate(length);
    return folded;
}

} // namespace

bool isAscii(QStringView text)
{
    // Four code units at a time: any bit from 0x80 up in any of them makes the text not ASCII.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    quint64 bits = 0;
    qsizetype index = 0;
    for (; index + 4 <= size; index += 4) {
        quint64 four;
        std::memcpy(&four, units + index, sizeof four);
        bits |= four;
    }
    for (; index < size; ++index)
        bits |= units[index];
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
    qsizetype end = count > 0 ? -1 : 0;
    forEachCharacter(text, [&](QStringView character, char32_t) {
        if (end < 0 && ++seen == count)
            end = character.data() + character.size() - text.data();
    });
    return end < 0 ? text : text.left(end);
}

bool isSimpleText(QStringView text)
{
    if (isAscii(text))
        return true;
    return std::all_of(text.begin(), text.end(), [](QChar character) { return character.unicode() < simpleTextEnd; });
}

QString foldForTokens(QStringView text)
{
    if (isSimpleText(text))
        return foldSimpleText(text);
    const QString widthFolded = UnicodeText::foldWidth(text.toString());
    return UnicodeText::foldDiacritics(UnicodeText::foldCase(widthFolded));
}

QString foldForMentions(QStringView text)
{
    if (isSimpleText(text))
        return foldSimpleText(text);
    return UnicodeText::foldDiacritics(UnicodeText::foldCase(text.toString()));
}

bool isUppercaseCharacter(QStringView character, char32_t firstCodePoint)
{
    const bool oneCodePoint = character.size() == (firstCodePoint > 0xFFFF ? 2 : 1);
    if (firstCodePoint < 0x80 && oneCodePoint)
        return firstCodePoint >= U'A' && firstCodePoint <= U'Z';
    if (oneCodePoint && UnicodeText::isUppercase(firstCodePoint))
        return true;
    const QString text = character.toString();
    if (text.toUpper() != text)
        return false;
    return oneCodePoint ? UnicodeText::isCased(firstCodePoint) : text.toLower() != text;
}

} // namespace scrivlet::MemoryText
