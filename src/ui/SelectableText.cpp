/*
 * Shows read-only, selectable text that asks for the height it needs instead of scrolling. A
 * change of text or of width calls updateGeometry(), which makes the surrounding layout ask for
 * the size again, and the answers all come from heightForWidth().
 */
#include "ui/SelectableText.h"

#include "ui/Theme.h"

#include <QResizeEvent>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace scrivlet {

SelectableText::SelectableText(const QFont& font, ColorSource color, QWidget* parent)
    : QTextEdit(parent)
    , m_color(std::move(color))
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // With no scroll bars, a word longer than the line has to break inside, or its end would be
    // out of view.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    setFont(font);
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The height follows the text.
    connect(document(), &QTextDocument::contentsChanged, this, &QWidget::updateGeometry);
    // applyTheme() calls the source unchecked, so it is only run and connected when there is one;
    // otherwise the palette stays as it is.
    if (m_color) {
        applyTheme();
        connect(&Theme::shared(), &Theme::changed, this, &SelectableText::applyTheme);
    }
}

void SelectableText::applyTheme()
{
    QPalette colors = palette();
    colors.setColor(QPalette::Text, m_color());
    setPalette(colors);
}

int SelectableText::heightForWidth(int width) const
{
    // Measured on a copy, because setting another text width on the live document would wrap the
    // shown text anew. The copy is freed on return.
    std::unique_ptr<QTextDocument> measured(document()->clone());
    const QMargins margins = contentsMargins();
    // At least 1, as a negative width tells QTextDocument not to wrap at all.
    measured->setTextWidth(std::max(1, width - margins.left() - margins.right()));
    return int(std::ceil(measured->size().height())) + margins.top() + margins.bottom();
}

QSize SelectableText::sizeHint() const
{
    const int width = std::max(QTextEdit::sizeHint().width(), 200);
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const
{
    // Before the widget has a width, the hint's width stands in for it. The minimum width of 0
    // lets a layout narrow the text freely.
    return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void SelectableText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // The height follows the width.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

} // namespace scrivlet
