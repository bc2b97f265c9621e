/*
 * Reads and edits the three kinds of Qt text widget in place, on plain QWidget references whose
 * actual class each function finds by qobject_cast. Line edits are handled through their own
 * selection calls; the two document editors share templates that work on a QTextCursor. No state
 * is kept between calls, so each one sees the widget as it is at that moment. A widget of another
 * class yields an empty text, a default range or a null rectangle, and a replacement leaves its
 * content alone.
 */
#include "fix/TextBridgeOwnText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace scrivlet::OwnText {
namespace {

// QTextEdit and QPlainTextEdit share no base that offers their cursor; one small adapter each.
template <typename Edit> TextRange selectionOf(const Edit& edit)
{
    const QTextCursor cursor = edit.textCursor();
    // selectionStart() is the lower position whichever way the user selected: anchor 9 and cursor
    // 4 give {4, 5}. Without a selection both ends are the cursor's position.
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

template <typename Edit> QRect rangeRectOf(const Edit& edit, TextRange range)
{
    // A separate cursor on the document, so measuring moves neither the visible cursor nor the
    // selection.
    QTextCursor cursor(edit.document());
    cursor.setPosition(int(range.location));
    const QRect start = edit.cursorRect(cursor);
    cursor.setPosition(int(range.end()));
    const QRect end = edit.cursorRect(cursor);
    // From the start to the end of the range on one line; over several lines, the whole width
    // from the first line's top to the last line's bottom. Only what the view shows of it.
    const QRect lines = start.top() == end.top()
        ? start.united(end)
        : QRect(QPoint(0, start.top()), QPoint(edit.viewport()->width() - 1, end.bottom()));
    const QRect shown = lines.intersected(edit.viewport()->rect());
    // A range scrolled wholly out of view leaves nothing to intersect; its unclipped rectangle is
    // used then, so the result may lie outside the widget.
    const QRect area = shown.isEmpty() ? lines : shown;
    return QRect(edit.viewport()->mapToGlobal(area.topLeft()), area.size());
}

template <typename Edit> void replaceIn(Edit& edit, TextRange range, const QString& text)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    // After the insertion the cursor stands behind the new text; handing it to the widget moves
    // the visible cursor there too.
    edit.setTextCursor(cursor);
}

} // namespace

QWidget* focusedTextView()
{
    QWidget* focused = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused)
        || qobject_cast<QPlainTextEdit*>(focused))
        return focused;
    return nullptr;
}

bool isSecure(const QWidget& view)
{
    const auto* line = qobject_cast<const QLineEdit*>(&view);
    return line && line->echoMode() != QLineEdit::Normal;
}

QString text(const QWidget& view)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(&view))
        return line->text();
    if (const auto* edit = qobject_cast<const QTextEdit*>(&view))
        return edit->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&view))
        return plain->toPlainText();
    return {};
}

TextRange selectedRange(const QWidget& view)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(&view)) {
        // Without a selection selectionStart() is -1, so the cursor's position is taken instead.
        if (!line->hasSelectedText())
            return {line->cursorPosition(), 0};
        return {line->selectionStart(), line->selectionLength()};
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(&view))
        return selectionOf(*edit);
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&view))
        return selectionOf(*plain);
    return {};
}

QRect rangeRect(const QWidget& view, TextRange range)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(&view)) {
        const QRect cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return QRect(line->mapToGlobal(cursor.topLeft()), cursor.size());
    }
    if (const auto* edit = qobject_cast<const QTextEdit*>(&view))
        return rangeRectOf(*edit, range);
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&view))
        return rangeRectOf(*plain, range);
    return {};
}

void replace(QWidget& view, TextRange range, const QString& text)
{
    view.window()->raise();
    view.activateWindow();
    // This focus reason does not make a line edit select its whole content, as tabbing into it
    // would.
    view.setFocus(Qt::OtherFocusReason);
    const std::int64_t length = OwnText::text(view).size();
    const std::int64_t location = std::min(length, range.location);
    // With 10 characters of text, {8, 5} becomes {8, 2}, and {15, 3} becomes {10, 0}, an insertion
    // at the end.
    const TextRange clamped {location, std::min(length - location, range.length)};
    if (auto* line = qobject_cast<QLineEdit*>(&view)) {
        line->setSelection(int(clamped.location), int(clamped.length));
        line->insert(text);
    } else if (auto* edit = qobject_cast<QTextEdit*>(&view)) {
        replaceIn(*edit, clamped, text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(&view)) {
        replaceIn(*plain, clamped, text);
    }
}

} // namespace scrivlet::OwnText
