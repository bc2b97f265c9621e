#pragma once

#include <QString>

namespace scrivlet {

// How a finished rewrite is summed up wherever one is shown (the preview, the action tester).

// "%.1f s" below ten seconds, "%.0f s" from ten on, the format chosen on the unrounded value (9.96
// gives "10.0 s"); the same digits in every locale.
QString durationText(double seconds);

// The number of words: runs of characters that are not white space (line breaks included).
int countWords(const QString& text);

// "1 memory"; any other count is plural ("0 memories", "3 memories").
QString memoryCountText(qsizetype count);

} // namespace scrivlet
