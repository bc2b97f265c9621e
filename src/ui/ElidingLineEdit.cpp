#include "ui/ElidingLineEdit.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace scrivlet {

namespace {

// QLineEdit's own room around its text, inside the contents.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;

} // namespace

ElidingLineEdit::ElidingLineEdit(QWidget* parent)
    : QLineEdit(parent)
{ }

QRect ElidingLineEdit::textArea() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    area = area.marginsRemoved(textMargins());
    return area.adjusted(horizontalMargin, verticalMargin, -horizontalMargin, -verticalMargin);
}

bool ElidingLineEdit::overflows() const
{
    return echoMode() == QLineEdit::Normal && !text().isEmpty()
        && fontMetrics().horizontalAdvance(text()) > textArea().width();
}

bool ElidingLineEdit::isCut() const
{
    return !hasFocus() && overflows();
}

QString ElidingLineEdit::shownText() const
{
    if (!isCut())
        return text();
    QString oneLine = text();
    oneLine.replace(u'\n', u' ');
    return fontMetrics().elidedText(oneLine, Qt::ElideRight, textArea().width());
}

void ElidingLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The field scrolls its text as it draws it, to where its cursor is: from the start, and drawn
    // once now, a click that brought the focus lands on the character that was shown under it.
    if (event->reason() == Qt::MouseFocusReason && overflows()) {
        setCursorPosition(0);
        repaint();
    }
}

void ElidingLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup (the field's own menu) takes the focus only for a while.
    if (event->reason() != Qt::PopupFocusReason)
        setCursorPosition(0);
}

void ElidingLineEdit::paintEvent(QPaintEvent* event)
{
    if (!isCut()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect area = textArea();
    const QFontMetrics metrics = fontMetrics();
    // Where the field itself puts its line: centred as it centres it.
    const int top = area.top() + (area.height() - metrics.height() + 1) / 2;
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPoint(area.left(), top + metrics.ascent()), shownText());
}

} // namespace scrivlet
