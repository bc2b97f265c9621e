#include "ui/PlainText.h"

namespace scrivlet {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Marked as rich text on purpose, with every character escaped and white space kept as it is.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace scrivlet
