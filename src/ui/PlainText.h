#pragma once

#include <QString>

namespace scrivlet {

// A tooltip that shows `text` exactly as it is. Qt guesses whether a tooltip is rich text, so a
// text from outside (a captured selection, an app's name, a server's message) that looks like
// markup would otherwise be interpreted.
// Up to `oneLineToolTipLength` characters without a line break it is one line; longer, it wraps in
// a column `wrappedToolTipWidth` points wide.
QString plainToolTip(const QString& text);

inline constexpr int oneLineToolTipLength = 60;
inline constexpr int wrappedToolTipWidth = 340;

} // namespace scrivlet
