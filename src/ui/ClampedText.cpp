#include "ui/ClampedText.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace scrivlet {

QStringList clampedLines(const QString& text, const QFont& font, double width, int maxLines)
{
    QStringList lines;
    // Line feeds end lines as they would in a label.
    QString prepared = text;
    prepared.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    // A word longer than a line (an address, a path) is broken where it must be, not left to
    // run past the edge.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int index = 0; index < maxLines; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (index == maxLines - 1) {
            // The rest of the text on one line: line breaks inside it would not show.
            QString rest = prepared.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
        } else {
            QString shown = prepared.mid(line.textStart(), line.textLength());
            shown.remove(QChar::LineSeparator);
            lines.append(shown.trimmed());
        }
    }
    layout.endLayout();
    return lines;
}

} // namespace scrivlet
