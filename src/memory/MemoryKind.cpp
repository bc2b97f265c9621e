/*
 * Keeps the fixed texts of each memory kind in one table and answers every question about a kind
 * from it. Going from kind to text is an index into the table; going from stored name to kind
 * walks the list of kinds and compares names.
 */
#include "memory/MemoryKind.h"

#include <array>

namespace scrivlet {
namespace {

struct KindText
{
    const char16_t* name;
    const char16_t* label;
    const char16_t* symbol;
    const char16_t* colour;
    const char16_t* description;
};

// Rows follow the order of the `MemoryKind` enumerators, because the enumerator's value is the
// index: Word is 2 and picks the third row.
constexpr std::array<KindText, 4> kindTexts {{
    {u"about", u"About me", u"person.fill", u"4F8FF0", u"Facts about you. Used when they fit what you’re writing."},
    {u"style", u"Style", u"paintbrush.pointed.fill", u"E0699A", u"How you like your writing. Always followed."},
    {u"word", u"Words", u"character.book.closed.fill", u"3FB38A",
        u"Names and terms to spell exactly, even when you mistype them."},
    {u"learned", u"Learned", u"sparkles", u"9A7CF0", u"Sentences you fixed, kept as examples of your voice."},
}};

const KindText& textsOf(MemoryKind kind)
{
    return kindTexts[size_t(kind)];
}

} // namespace

QList<MemoryKind> allMemoryKinds()
{
    // `memoryKindNamed` searches only this list, so a kind missing here could be written by name
    // but not read back.
    return {MemoryKind::About, MemoryKind::Style, MemoryKind::Word, MemoryKind::Learned};
}

QString memoryKindName(MemoryKind kind)
{
    return QString::fromUtf16(textsOf(kind).name);
}

std::optional<MemoryKind> memoryKindNamed(QStringView name)
{
    for (const MemoryKind kind : allMemoryKinds()) {
        // Compares with the stored name, not the label: "word" is found, "Words" is not.
        if (name == QStringView(textsOf(kind).name))
            return kind;
    }
    return std::nullopt;
}

QString memoryKindLabel(MemoryKind kind)
{
    return QString::fromUtf16(textsOf(kind).label);
}

QString memoryKindSymbol(MemoryKind kind)
{
    return QString::fromUtf16(textsOf(kind).symbol);
}

QString memoryKindColour(MemoryKind kind)
{
    return QString::fromUtf16(textsOf(kind).colour);
}

QString memoryKindDescription(MemoryKind kind)
{
    return QString::fromUtf16(textsOf(kind).description);
}

} // namespace scrivlet
