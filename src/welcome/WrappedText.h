#pragma once

#include <QLabel>
#include <QPlainTextEdit>

namespace scrivlet {

// Makes `label` wrap its text within `width` and keeps the height that needs. Qt's layouts do not
// always pass a wrapping label's width down through nested rows, and it then guesses too few
// lines; a label that knows its width never gets cut.
inline QLabel* wrapWithin(QLabel* label, int width)
{
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
    return label;
}

// Lets the card under a text editor show through: the editor draws no background of its own. Only
// the base colour is set, so the theme's other colours (the text's among them) still reach it.
inline void clearTextBackground(QPlainTextEdit* editor)
{
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
    editor->viewport()->setAutoFillBackground(false);
}

} // namespace scrivlet
