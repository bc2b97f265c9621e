#pragma once

#include <QStringList>

namespace scrivlet {

// The memory notes handed to prompt assembly: the texts of the memories chosen for a request,
// sorted by kind and in ranking order within each kind, and whether the request is broad (it may
// draw on the notes for context and tone, not only for names and spelling).
struct MemoryContext
{
    QStringList facts; // about the writer
    QStringList preferences; // style rules
    QStringList words; // words to spell exactly
    QStringList examples; // sentences learned from earlier fixes
    bool broad = false;

    bool operator==(const MemoryContext&) const = default;
};

} // namespace scrivlet
