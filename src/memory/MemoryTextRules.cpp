// The three text rules of MemoryStore: how a text becomes a memory.

#include "core/UnicodeText.h"
#include "memory/MemoryCharacters.h"
#include "memory/MemoryStore.h"

#include <algorithm>
#include <array>

namespace scrivlet {
namespace {

// Tried in this order; all but the last two end with a space.
constexpr std::array<const char16_t*, 19> styleRulePrefixes {u"always ", u"never ", u"don’t ", u"don't ", u"do not ",
    u"use ", u"prefer ", u"avoid ", u"write ", u"keep ", u"sign ", u"start ", u"end ", u"no ", u"make ", u"spell ",
    u"when ", u"in emails", u"in slack"};

// "remember that " must come before "remember ", which it also matches; the other way round,
// "that" would stay in the remembered text.
constexpr std::array<const char16_t*, 3> rememberPrefixes {u"remember that ", u"remember:", u"remember "};

bool isCutPoint(const QString& character)
{
    return character == u"." || character == u"!" || character == u"?" || character == u"\n";
}

// The words of a text: runs of characters between white space.
QList<QStringList> wordsOf(const QString& text)
{
    QList<QStringList> words;
    QStringList word;
    for (const QString& character : UnicodeText::characters(text)) {
        if (UnicodeText::isWhiteSpace(character)) {
            if (!word.isEmpty())
                words.append(std::exchange(word, {}));
        } else {
            word.append(character);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// One capital anywhere in the word is enough, so "mRNA" counts as well as "Paris".
bool hasUppercase(const QStringList& word)
{
    return std::any_of(word.begin(), word.end(), [](const QString& character) {
        return MemoryText::isUppercaseCharacter(character, UnicodeText::firstCodePoint(character));
    });
}

} // namespace

// Shortens to `max` characters, preferably after the last full stop, exclamation mark, question
// mark or line feed. The ellipsis of a hard cut comes on top, so that result can reach `max` + 1
// characters.
QString MemoryStore::clip(const QString& text, qsizetype max)
{
    QString tidied = UnicodeText::trimmedWhiteSpace(text);
    tidied.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One pass does not look again at what it has just written: five line feeds become four, then
    // three, then two.
    while (tidied.contains(QStringLiteral("\n\n\n")))
        tidied.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    const QStringList characters = UnicodeText::characters(tidied);
    if (characters.size() <= max)
        return tidied;
    const QStringList head = characters.first(max);
    const auto cut = std::find_if(head.rbegin(), head.rend(), isCutPoint);
    if (cut != head.rend()) {
        // Turns the reverse iterator into an index from the front. With `max` 10, a mark at index
        // 6 is past the half and seven characters are kept; one at index 5 is too early, and the
        // text is cut hard at ten.
        const qsizetype offset = head.rend() - cut - 1;
        if (offset > max / 2)
            return UnicodeText::trimmedWhiteSpace(head.first(offset + 1).join(QString()));
    }
    return UnicodeText::trimmedWhiteSpace(head.join(QString())) + u'…';
}

// The first test that matches decides, so a style prefix wins over length and capitals. A bare
// "always" is no style rule, as trimming removes the space its prefix needs.
MemoryKind MemoryStore::guessKind(const QString& text)
{
    const QString trimmed = UnicodeText::trimmedWhiteSpace(text);
    const QString lowered = trimmed.toLower();
    for (const char16_t* prefix : styleRulePrefixes) {
        if (lowered.startsWith(QStringView(prefix)))
            return MemoryKind::Style;
    }
    const QList<QStringList> words = wordsOf(trimmed);
    if (words.size() > 3)
        return MemoryKind::About;
    // A mark anywhere counts, not just at the end: "St. Ives" is taken for a statement despite its
    // capitals.
    for (const QChar mark : {u'.', u'!', u'?', u',', u':'}) {
        if (trimmed.contains(mark))
            return MemoryKind::About;
    }
    if (words.isEmpty())
        return MemoryKind::Word;
    // Each of the one to three words needs a capital: "North Sea" is a word memory, "North sea" is
    // not.
    if (std::all_of(words.begin(), words.end(), hasUppercase))
        return MemoryKind::Word;
    return MemoryKind::About;
}

std::optional<QString> MemoryStore::parseRemember(const QString& query)
{
    const QString trimmed = UnicodeText::trimmedWhiteSpace(query);
    const QString lowered = trimmed.toLower();
    for (const char16_t* prefix : rememberPrefixes) {
        const QStringView command(prefix);
        if (!lowered.startsWith(command))
            continue;
        // Matching uses the lower-cased copy, but the rest is cut from the original to keep its
        // capitals: "REMEMBER: Use Metric" gives "Use Metric".
        const qsizetype commandLength = MemoryText::leadingCharacters(trimmed, command.size()).size();
        const QString rest = UnicodeText::trimmedWhiteSpace(trimmed.mid(commandLength));
        if (rest.isEmpty())
            return std::nullopt;
        return rest;
    }
    return std::nullopt;
}

} // namespace scrivlet
