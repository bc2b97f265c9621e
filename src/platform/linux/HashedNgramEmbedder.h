#pragma once

#include "platform/SentenceEmbedder.h"

namespace scrivlet {

// Linux has no system sentence embedding; this one is ours and always there. A text becomes the
// counts of its words, word pairs and the three-letter pieces of its words (case and accents
// folded), each hashed into one of `dimensions` places with a sign, then scaled to length 1. Texts
// sharing words and word parts come out close; it knows no synonyms. Deterministic: the same text
// gives the same vector in every run. A text without a letter or digit has no vector.
class HashedNgramEmbedder final : public SentenceEmbedder
{
public:
    static constexpr int dimensions = 512;

    bool load() override { return true; }
    std::optional<std::vector<double>> vector(const QString& text) override;
};

} // namespace scrivlet
