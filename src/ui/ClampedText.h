#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace scrivlet {

// `text` laid out in `width` on at most `maxLines` lines, as the texts of those lines; the last
// one takes the rest of the text, cut with "…" when it does not fit. Lines break between words,
// and inside a word only when it is longer than a line.
QStringList clampedLines(const QString& text, const QFont& font, double width, int maxLines);

} // namespace scrivlet
