#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

// A language a text is written in: its BCP 47 code ("de", "pt", "zh-Hant") and the share of the
// text the detector gives it, from 0 to 1.
struct LanguageGuess
{
    QString code;
    double probability = 0;

    bool operator==(const LanguageGuess&) const = default;
};

// Tells which language a text is written in. Prompt assembly names it in the language rule; the
// memory keeps to texts in the writer's language.
class LanguageDetector
{
public:
    virtual ~LanguageDetector() = default;

    // The dominant language of the text, or none when the detector has no reliable answer (no
    // letters, too little text, a language it does not know). Safe to call from any thread.
    virtual std::optional<LanguageGuess> dominantLanguage(const QString& text) const = 0;

    // The detector of this system.
    static const LanguageDetector& standard();
};

} // namespace scrivlet
