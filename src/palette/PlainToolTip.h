#pragma once

#include <QString>

class QWidget;

namespace scrivlet {

// Qt guesses whether a tooltip is rich text; text from outside (memories, action names, captured
// text) must never be read as markup. This sets it escaped, line breaks kept, so it shows exactly
// as written.
void setPlainToolTip(QWidget* widget, const QString& text);

} // namespace scrivlet
