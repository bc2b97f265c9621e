#include "model/LanguageName.h"

#include "core/UnicodeText.h"

#include <unicode/uloc.h>

namespace scrivlet {

std::optional<QString> englishLanguageName(const QString& code)
{
    const QByteArray locale = code.toLatin1();
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayLanguage(locale.constData(), "en", name, 128, &status);
    // ICU falls back to the code itself, with a warning, for a language it has no name for.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0 || code.isEmpty())
        return std::nullopt;
    return QString(reinterpret_cast<const QChar*>(name), length);
}

std::optional<QString> detectLanguageName(const QString& text, const LanguageDetector& detector)
{
    if (UnicodeText::characterCount(text) < 12)
        return std::nullopt;
    const std::optional<LanguageGuess> guess = detector.dominantLanguage(text);
    if (!guess || guess->probability <= 0.6)
        return std::nullopt;
    return englishLanguageName(guess->code);
}

} // namespace scrivlet
