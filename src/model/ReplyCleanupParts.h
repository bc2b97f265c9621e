#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <utility>

namespace scrivlet::ReplyCleanupParts {

// The marks cleanOutput removes or looks for, shared with the cleanup that follows a reply as it
// streams (StreamedCleanup).

inline const QString thinkOpen = QStringLiteral("<think>");
inline const QString thinkClose = QStringLiteral("</think>");
inline const QString textOpen = QStringLiteral("<text>");
inline const QString textClose = QStringLiteral("</text>");
inline const QString fenceMark = QStringLiteral("```");

// Opening and closing marks, tried in this order: straight double, typographic double, straight
// single, typographic single.
inline constexpr std::array<std::pair<QStringView, QStringView>, 4> quotePairs {{
    {u"\"", u"\""},
    {u"\u201C", u"\u201D"},
    {u"'", u"'"},
    {u"\u2018", u"\u2019"},
}};

// `text` starts with the characters of `prefix`, under canonical equivalence: the prefix must end
// at a character boundary of the text, so "e" is no prefix of "é" written as e + U+0301.
bool startsWithCharacters(const QString& text, const QString& prefix);
// `text` ends with `suffix`, which begins at a character boundary of the text.
bool endsWithCharacters(const QString& text, QStringView suffix);

} // namespace scrivlet::ReplyCleanupParts
