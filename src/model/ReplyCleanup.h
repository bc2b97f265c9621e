#pragma once

#include <QString>

namespace scrivlet {

// Turns a model's raw reply into the replacement text: thinking blocks and the <text> tags the
// prompt asked for are removed, the reply is trimmed, a code fence, a lead-in line ("Here is the
// corrected text:") and one pair of wrapping quotes are dropped, and the original's leading and
// trailing white space is put back. Whatever the original itself contains (its own tags, fence,
// first line or quotes) is left in the reply. Pure; never fails.
QString cleanOutput(const QString& reply, const QString& original);

// True for a model's lead-in line: it ends with ":", has at most 89 characters, and its lower-case
// form starts with one of the known openings ("here is", "sure", "corrected", "tl;dr", …).
bool isPreambleLine(const QString& line);

// The run of white-space characters (line breaks included) at the end of the text; empty when the
// text is empty or all white space.
QString trailingWhitespace(const QString& text);

} // namespace scrivlet
