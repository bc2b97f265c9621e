#include "ui/CardTextEdit.h"

#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace scrivlet {

CardTextEdit::CardTextEdit(
    const QString& accessibleName, double points, int minimumHeight, int maximumHeight, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_minimumHeight(minimumHeight)
    , m_maximumHeight(std::max(minimumHeight, maximumHeight))
{
    setFont(systemFont(points));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setAccessibleName(accessibleName);
    document()->setDocumentMargin(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyTheme();
    connect(&Theme::shared(), &Theme::changed, this, &CardTextEdit::applyTheme);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { updateGeometry(); });
}

void CardTextEdit::applyTheme()
{
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, ThemePalettes::current().ink.resolved());
    setPalette(colors);
}

int CardTextEdit::fittingHeight() const
{
    // The wrapped lines at the width the text has now, measured from the text itself: the editor
    // lays out only the lines in view, so its own count falls short once some are out of sight.
    const double margin = document()->documentMargin();
    const double width = viewport()->width() - 2 * margin;
    const QFontMetricsF metrics(font());
    double lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (width <= 0 || block.text().isEmpty()) {
            lines += 1;
            continue;
        }
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, block.text());
        lines += std::max(1.0, std::round(bounds.height() / metrics.lineSpacing()));
    }
    const double textHeight = lines * metrics.lineSpacing() + 2 * margin;
    const QMargins margins = contentsMargins();
    const int height = int(std::ceil(textHeight)) + margins.top() + margins.bottom() + 2;
    return std::clamp(height, m_minimumHeight, m_maximumHeight);
}

QSize CardTextEdit::sizeHint() const
{
    return QSize(QPlainTextEdit::sizeHint().width(), fittingHeight());
}

QSize CardTextEdit::minimumSizeHint() const
{
    return QSize(QPlainTextEdit::minimumSizeHint().width(), fittingHeight());
}

void CardTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // Another width wraps the text into another number of lines. Below its greatest height the
    // field shows all of its text, so only there may it have a scroll bar of its own.
    setVerticalScrollBarPolicy(height() >= m_maximumHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateGeometry();
}

} // namespace scrivlet
