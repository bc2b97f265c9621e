#include "ui/DiffText.h"

#include "ui/Fonts.h"
#include "ui/SemanticColors.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace scrivlet {

namespace {

constexpr double lineSpacing = 4;

} // namespace

DiffText::DiffText(TextDiff diff, bool showDeletions, double fontSize, QWidget* parent)
    : QTextEdit(parent)
    , m_diff(std::move(diff))
    , m_showDeletions(showDeletions)
    , m_fontSize(fontSize)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
    connect(&Theme::shared(), &Theme::changed, this, &DiffText::rebuild);
}

void DiffText::setDiff(const TextDiff& diff)
{
    if (diff == m_diff)
        return;
    m_diff = diff;
    rebuild();
}

void DiffText::setShowDeletions(bool show)
{
    if (show == m_showDeletions)
        return;
    m_showDeletions = show;
    rebuild();
}

QString DiffText::accessibilityText(const TextDiff& diff)
{
    QString text;
    for (const TextDiff::Segment& segment : diff.segments()) {
        if (segment.kind != TextDiff::Kind::Deleted)
            text += segment.text;
    }
    return text;
}

void DiffText::write(QTextDocument& document, const TextDiff& diff, bool showDeletions, double fontSize)
{
    const ThemePalette palette = ThemePalettes::current();
    document.clear();
    document.setDefaultFont(systemFont(fontSize));
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);

    QTextCharFormat equal;
    equal.setForeground(palette.ink.resolved());
    QTextCharFormat inserted;
    inserted.setForeground(palette.insertionText.resolved());
    inserted.setBackground(palette.insertionBackground.resolved());
    QTextCharFormat deleted;
    deleted.setForeground(SemanticColors::dangerText.resolved());
    deleted.setFontStrikeOut(true);

    for (const TextDiff::Segment& segment : diff.segments()) {
        switch (segment.kind) {
        case TextDiff::Kind::Equal:
            cursor.insertText(segment.text, equal);
            break;
        case TextDiff::Kind::Inserted:
            cursor.insertText(segment.text, inserted);
            break;
        case TextDiff::Kind::Deleted:
            if (showDeletions)
                cursor.insertText(segment.text, deleted);
            break;
        }
    }
    // Every paragraph the text made keeps the same spacing.
    for (QTextBlock each = document.begin(); each.isValid(); each = each.next()) {
        QTextCursor at(each);
        at.setBlockFormat(block);
    }
}

void DiffText::rebuild()
{
    write(*document(), m_diff, m_showDeletions, m_fontSize);
    setAccessibleName(accessibilityText(m_diff));
    updateGeometry();
}

int DiffText::heightForWidth(int width) const
{
    std::unique_ptr<QTextDocument> measured(document()->clone());
    const QMargins margins = contentsMargins();
    measured->setTextWidth(std::max(1, width - margins.left() - margins.right()));
    return int(std::ceil(measured->size().height())) + margins.top() + margins.bottom();
}

QSize DiffText::sizeHint() const
{
    const int width = std::max(QTextEdit::sizeHint().width(), 200);
    return {width, heightForWidth(width)};
}

QSize DiffText::minimumSizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

void DiffText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // The height follows the width.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

} // namespace scrivlet
