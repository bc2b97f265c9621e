#pragma once

#include "platform/LanguageDetector.h"

namespace scrivlet {

// Language detection by CLD2. Its plain answer is "English" for empty, blank, number-only and very
// short texts, so only a reliable first language other than "unknown", found in enough letters,
// counts.
class Cld2LanguageDetector : public LanguageDetector
{
public:
    std::optional<LanguageGuess> dominantLanguage(const QString& text) const override;
};

} // namespace scrivlet
