#pragma once

#include "platform/AccessibleElement.h"

#include <QRect>
#include <QString>

class QWidget;

namespace scrivlet {

// The text widgets of this program's own windows (QLineEdit, QTextEdit, QPlainTextEdit), read
// and written directly: asking our own process over the accessibility bus would wait on itself.
// Ranges are in UTF-16 units of the widget's plain text.
namespace OwnText {

// The focused widget of the active window when it is one of the text widgets; none otherwise.
QWidget* focusedTextView();

// Whether the widget is a password field (a line edit that does not show what is typed).
bool isSecure(const QWidget& view);

QString text(const QWidget& view);
// The selection, or the cursor as a range of length 0.
TextRange selectedRange(const QWidget& view);

// The rectangle `range` covers, as far as the view shows it, in global screen coordinates (origin
// top left): from its first line's top to its last line's bottom, so what is placed under it (the
// fix's toast) covers none of it. A line edit gives its cursor, which stands at one end of the
// selection.
QRect rangeRect(const QWidget& view, TextRange range);

// Brings the widget's window to the front, gives the widget the focus, and replaces `range`,
// clamped to the current text, with `text`, as typing would (undoable).
void replace(QWidget& view, TextRange range, const QString& text);

} // namespace OwnText
} // namespace scrivlet
