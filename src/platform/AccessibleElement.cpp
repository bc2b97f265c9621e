/*
 * Converts between QString indices, which count UTF-16 code units, and text positions counted in
 * an element's own units.
 */
#include "platform/AccessibleElement.h"

namespace scrivlet {

std::int64_t textLength(const QString& text, TextUnits units)
{
    if (units == TextUnits::Utf16)
        return text.size();
    std::int64_t codePoints = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        // Skips the second half of a surrogate pair, so that the pair counts once.
        if (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        ++codePoints;
    }
    return codePoints;
}

qsizetype textIndex(const QString& text, std::int64_t offset, TextUnits units)
{
    if (units == TextUnits::Utf16)
        return qsizetype(std::clamp<std::int64_t>(offset, 0, text.size()));
    qsizetype index = 0;
    // For “a😀b”, offset 2 steps over 1 and then 2 units to index 3; offsets past the end stop at
    // the size.
    for (std::int64_t counted = 0; counted < offset && index < text.size(); ++counted)
        index += text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
    return index;
}

QString textOfRange(const QString& text, TextRange range, TextUnits units)
{
    const qsizetype start = textIndex(text, range.location, units);
    return text.mid(start, textIndex(text, range.end(), units) - start);
}

} // namespace scrivlet
