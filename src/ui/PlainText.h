#pragma once

#include <QString>

namespace scrivlet {

// A tooltip that shows `text` exactly as it is. Qt guesses whether a tooltip is rich text, so a
// text from outside (a captured selection, an app's name, a server's message) that looks like
// markup would otherwise be interpreted.
QString plainToolTip(const QString& text);

} // namespace scrivlet
