#include "platform/AccessibleElement.h"

namespace scrivlet {

std::int64_t textLength(const QString& text, TextUnits units)
{
    if (units == TextUnits::Utf16)
        return text.size();
    std::int64_t codePoints = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        ++codePoints;
    }
    return codePoints;
}

} // namespace scrivlet
