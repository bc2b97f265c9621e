#include "ui/PlainText.h"

namespace scrivlet {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Marked as rich text on purpose, with every character escaped and white space kept as it is.
    // Qt word-wraps a rich-text tooltip at a narrow width of its own choosing (two or three words a
    // line), so a short text stays on one line and a longer one wraps in a column of fixed width.
    const QString escaped = text.toHtmlEscaped();
    if (text.size() <= oneLineToolTipLength && !text.contains(u'\n'))
        return QStringLiteral("<p style=\"white-space:pre\">") + escaped + QStringLiteral("</p>");
    return QStringLiteral("<table width=\"%1\"><tr><td style=\"white-space:pre-wrap\">").arg(wrappedToolTipWidth)
        + escaped + QStringLiteral("</td></tr></table>");
}

} // namespace scrivlet
