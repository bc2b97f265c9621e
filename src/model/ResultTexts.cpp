#include "model/ResultTexts.h"

#include "core/UnicodeText.h"

#include <charconv>
#include <iterator>

namespace scrivlet {

// Written as C's printf does in the C locale (QString::asprintf rounds halves differently: 6.25
// gives 6.3 there, 6.2 in C).
QString durationText(double seconds)
{
    char digits[400]; // room for the largest double written out in full
    const int decimals = seconds < 10 ? 1 : 0;
    const std::to_chars_result written
        = std::to_chars(std::begin(digits), std::end(digits), seconds, std::chars_format::fixed, decimals);
    return QString::fromLatin1(digits, written.ptr - digits) + QStringLiteral(" s");
}

int countWords(const QString& text)
{
    int words = 0;
    bool inWord = false;
    for (const QString& character : UnicodeText::characters(text)) {
        const bool space = UnicodeText::isWhiteSpace(character);
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

QString memoryCountText(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("1 memory");
    return QString::number(count) + QStringLiteral(" memories");
}

} // namespace scrivlet
