#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace scrivlet {

// Turns a sentence into a vector of one fixed length, so that texts close in meaning lie close
// together. Used by the memory scorer, always from its one worker thread.
class SentenceEmbedder
{
public:
    virtual ~SentenceEmbedder() = default;

    // Makes the English embedding ready; false when there is none. The scorer calls it once.
    virtual bool load() = 0;
    // The text's vector, or none when the embedding can make none for it.
    virtual std::optional<std::vector<double>> vector(const QString& text) = 0;
};

} // namespace scrivlet
