/*
 * Escapes text for a tooltip; empty text skips the conversion, which would add paragraph tags.
 */
#include "palette/PlainToolTip.h"

#include <QTextDocument>
#include <QWidget>

namespace scrivlet {

void setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

} // namespace scrivlet
