#pragma once

#include "model/GenerationRequest.h"
#include "platform/LanguageDetector.h"

#include <QString>

namespace scrivlet {

// The one small request a provider's "Test connection" sends, and how its answer reads.
namespace ConnectionTest {

// The sample the test asks the model to fix.
QString sampleText();

// The built-in fix action's request on the sample, as a general edit: the language rule always
// second among the rules, no memory, temperature 0.05, and the output budget of the sample.
GenerationRequest request(const LanguageDetector& detector = LanguageDetector::standard());

// "Replied in 1.2 s: “…”" with the first 40 characters of the cleaned reply.
QString successText(double seconds, const QString& reply);

} // namespace ConnectionTest
} // namespace scrivlet
