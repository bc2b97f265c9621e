#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

// What the memory scorer needs of language detection: the dominant language of a text as a
// lower-case ISO 639-1 code ("en", "de"), or none when the text does not decide it. Called from the
// scorer's worker thread. The program wires in the CLD2-based detector of prompt assembly.
class LanguageRecognizer
{
public:
    virtual ~LanguageRecognizer() = default;
    virtual std::optional<QString> dominantLanguage(const QString& text) = 0;
};

} // namespace scrivlet
