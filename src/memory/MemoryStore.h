#pragma once

#include "memory/MemoryKind.h"

#include <QString>

#include <optional>

namespace scrivlet {

// The user's personal memory.
class MemoryStore
{
public:
    // How a text becomes a memory (no state; the palette uses them too).

    // Trims the text, turns CR LF into LF, shrinks runs of blank lines to one, and shortens a text of
    // more than `max` characters: at the last sentence end or line break past the middle of the first
    // `max` characters, else at `max` characters followed by "…".
    static QString clip(const QString& text, qsizetype max);
    // about, style or word (never learned): a style opener makes a rule; a long or punctuated text is
    // about the writer; a few capitalised words are a word to spell.
    static MemoryKind guessKind(const QString& text);
    // The text after "remember that ", "remember:" or "remember " (any case) at the start of a palette
    // query; none when the query is no remember command or nothing follows the command word.
    static std::optional<QString> parseRemember(const QString& query);
};

} // namespace scrivlet
