#pragma once

#include "platform/LanguageDetector.h"

#include <QString>

#include <optional>

namespace scrivlet {

// The English name of a language code ("de" → "German", "zh-Hant" → "Chinese"), or none when
// the code names no language.
std::optional<QString> englishLanguageName(const QString& code);

// The English name of the language a text is written in, or none: texts of fewer than 12
// characters, and answers the detector gives 0.6 or less, name no language.
std::optional<QString> detectLanguageName(
    const QString& text, const LanguageDetector& detector = LanguageDetector::standard());

} // namespace scrivlet
