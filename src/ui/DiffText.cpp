/*
 * Turns a diff into coloured text in a document. The setters store a new value and call rebuild,
 * as the constructor and a theme change do; rebuild writes the whole document afresh through write
 * and then sets the accessible name. write and accessibilityText are static and take the diff as
 * an argument, so they work without a widget; write also reads the current palette.
 */
#include "ui/DiffText.h"

#include "ui/Fonts.h"
#include "ui/SemanticColors.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace scrivlet {

namespace {

constexpr double lineSpacing = 4;

} // namespace

DiffText::DiffText(TextDiff diff, bool showDeletions, double fontSize, QWidget* parent)
    : SelectableText(systemFont(fontSize), {}, parent)
    , m_diff(std::move(diff))
    , m_showDeletions(showDeletions)
    , m_fontSize(fontSize)
{
    rebuild();
    // The colours are resolved into the character formats as the text is written, so a new theme
    // shows only after another write.
    connect(&Theme::shared(), &Theme::changed, this, &DiffText::rebuild);
}

void DiffText::setDiff(const TextDiff& diff)
{
    // An equal diff stops here, since rebuilding clears the document and with it the user's
    // selection.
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
    // Equal “Hi ”, deleted “you”, inserted “all” read as “Hi all”, whether or not the deletion is
    // shown.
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
    // The formats below set colours and strike-out but no font, so the text's size comes from
    // here.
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
}

} // namespace scrivlet
