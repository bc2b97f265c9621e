/*
 * Works out which rows the palette lists for a query, without keeping any state. A remember
 * request takes the list over alone; an empty query gives the actions in their own order;
 * otherwise the matching actions are sorted by score and the query itself follows as a request.
 * Titles and queries are compared as lists of characters, not as UTF-16 units, so a match cannot
 * start in the middle of a character.
 */
#include "palette/PaletteRows.h"

#include "core/UnicodeText.h"
#include "memory/MemoryStore.h"

#include <algorithm>

namespace scrivlet::PaletteRows {

namespace {

const QString promptActionID = QStringLiteral("prompt");
const QString space = QStringLiteral(" ");
constexpr qsizetype rememberedCapturedLength = 500;
constexpr qsizetype longestShortText = 70;
// Cutting to less than the limit leaves room for the ellipsis: 70 characters stay whole, while 71
// become 68 and “…”.
constexpr qsizetype shortenedLength = 68;

// Whether `needle` occurs in `haystack` at `at`, character by character.
bool occursAt(const QStringList& haystack, const QStringList& needle, qsizetype at)
{
    // std::equal checks only the needle's end, so this test is what keeps it from reading past the
    // haystack.
    if (at + needle.size() > haystack.size())
        return false;
    return std::equal(needle.begin(), needle.end(), haystack.begin() + at);
}

bool contains(const QStringList& haystack, const QStringList& needle)
{
    for (qsizetype at = 0; at + needle.size() <= haystack.size(); ++at) {
        if (occursAt(haystack, needle, at))
            return true;
    }
    return false;
}

// The characters of a lower-cased text, composed so that equivalent spellings match.
QStringList loweredCharacters(const QString& text)
{
    // Composing first makes “e” with a combining accent equal to “é”. Title and query must both
    // pass through here to be comparable.
    return UnicodeText::characters(text.normalized(QString::NormalizationForm_C).toLower());
}

bool containsEveryWord(const QStringList& title, const QString& query)
{
    const QStringList words = query.split(space, Qt::SkipEmptyParts);
    // A single word was already looked for by the plain substring test in matchScore. This one
    // adds words in another order, such as “grammar fix” for “Fix Grammar”.
    if (words.size() < 2)
        return false;
    return std::all_of(words.begin(), words.end(),
        [&title](const QString& word) { return contains(title, UnicodeText::characters(word)); });
}

bool containsInOrder(const QStringList& title, const QStringList& query)
{
    qsizetype position = 0;
    for (const QString& character : query) {
        if (character == space)
            continue;
        const qsizetype found = title.indexOf(character, position);
        if (found < 0)
            return false;
        // Going on after the hit keeps one title character from serving twice: “fgr” matches “fix
        // grammar” at 0, 4 and 5.
        position = found + 1;
    }
    return true;
}

} // namespace

QList<WritingAction> availableActions(const QList<WritingAction>& enabledActions, bool suggestsPrompt)
{
    QList<WritingAction> actions = enabledActions;
    if (!suggestsPrompt)
        return actions;
    const auto prompt = std::find_if(
        actions.begin(), actions.end(), [](const WritingAction& action) { return action.id == promptActionID; });
    if (prompt != actions.end())
        std::rotate(actions.begin(), prompt, prompt + 1);
    return actions;
}

// A bare “remember” saves the start of the capture, up to 500. Without a capture it gives none,
// and the word is then treated as an ordinary query.
std::optional<QString> rememberText(const QString& query, const std::optional<QString>& capturedText)
{
    const QString trimmed = UnicodeText::trimmedWhiteSpace(query);
    if (std::optional<QString> remembered = MemoryStore::parseRemember(trimmed))
        return remembered;
    if (trimmed.toLower() == QLatin1String("remember") && capturedText)
        return MemoryStore::clip(*capturedText, rememberedCapturedLength);
    return std::nullopt;
}

// Each kind of match has a band 200 apart, and the title's length is taken off so that shorter
// titles come first. For “fix”, “Fix Grammar” scores 1000 - 11 = 989 and “Quick Fix” 800 - 9 =
// 791. The bands cannot mix while titles stay under 200 characters.
std::optional<int> matchScore(const QString& query, const QString& title)
{
    const QStringList loweredTitle = loweredCharacters(title);
    const QStringList loweredQuery = loweredCharacters(query);
    const int length = int(loweredTitle.size());
    if (occursAt(loweredTitle, loweredQuery, 0))
        return 1000 - length;
    // The space in front limits this band to matches at the start of a later word.
    if (contains(loweredTitle, QStringList {space} + loweredQuery))
        return 800 - length;
    if (contains(loweredTitle, loweredQuery))
        return 600 - length;
    if (containsEveryWord(loweredTitle, loweredQuery.join(QString())))
        return 400 - length;
    if (containsInOrder(loweredTitle, loweredQuery))
        return 200 - length;
    return std::nullopt;
}

QList<PaletteChoice> rows(const QString& query, const std::optional<QString>& capturedText, bool suggestsPrompt,
    const QList<WritingAction>& enabledActions)
{
    if (std::optional<QString> remembered = rememberText(query, capturedText))
        return {PaletteChoice::makeRemember(*remembered)};

    const QString trimmed = UnicodeText::trimmedWhiteSpace(query);
    const QList<WritingAction> actions = availableActions(enabledActions, suggestsPrompt);
    QList<PaletteChoice> result;
    if (trimmed.isEmpty()) {
        for (const WritingAction& action : actions)
            result.append(PaletteChoice::makeAction(action));
        return result;
    }

    QList<std::pair<int, WritingAction>> matched;
    for (const WritingAction& action : actions) {
        // The test is whether a score exists, not its value, so a score of 0 or below still counts
        // as a match.
        if (const std::optional<int> score = matchScore(trimmed, action.displayName()))
            matched.append({*score, action});
    }
    // Stable, so equal scores keep the order of the actions, with a suggested prompt action still
    // ahead.
    std::stable_sort(matched.begin(), matched.end(),
        [](const auto& first, const auto& second) { return first.first > second.first; });
    for (const auto& [score, action] : matched)
        result.append(PaletteChoice::makeAction(action));

    const bool namesAnAction = std::any_of(actions.begin(), actions.end(), [&trimmed](const WritingAction& action) {
        return UnicodeText::equalIgnoringCase(action.displayName(), trimmed);
    });
    // A query that is exactly an action's name, whatever its case, means that action, so no
    // request row is added.
    if (!namesAnAction)
        result.append(PaletteChoice::makeCustom(trimmed));
    return result;
}

QString shortText(const QString& text)
{
    QString line = text;
    // Must come before the single replacements, or each “\r\n” would turn into two spaces.
    line.replace(QLatin1String("\r\n"), space);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    qsizetype start = 0;
    qsizetype end = line.size();
    const auto isBlank
        = [](QChar character) { return character == QLatin1Char(' ') || character == QLatin1Char('\t'); };
    while (start < end && isBlank(line[start]))
        ++start;
    while (end > start && isBlank(line[end - 1]))
        --end;
    line = line.mid(start, end - start);
    if (UnicodeText::characterCount(line) <= longestShortText)
        return line;
    return UnicodeText::leftCharacters(line, shortenedLength) + QStringLiteral("…");
}

} // namespace scrivlet::PaletteRows
