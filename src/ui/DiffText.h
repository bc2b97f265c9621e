#pragma once

#include "model/TextDiff.h"

#include "ui/SelectableText.h"

class QTextDocument;

namespace scrivlet {

// The result of a writing action as one flowing, selectable text: inserted words highlighted in
// the palette's insertion colours, removed words struck through in the danger colour when asked
// for, left out otherwise. Screen readers read only the new text. It is as tall as its text at the
// width it is given (height for width), and never scrolls itself.
class DiffText : public SelectableText
{
    Q_OBJECT

public:
    DiffText(TextDiff diff, bool showDeletions, double fontSize, QWidget* parent = nullptr);

    const TextDiff& diff() const { return m_diff; }
    void setDiff(const TextDiff& diff);
    bool showsDeletions() const { return m_showDeletions; }
    void setShowDeletions(bool show);
    double fontSize() const { return m_fontSize; }

    // The texts of every segment but the deleted ones, in order.
    static QString accessibilityText(const TextDiff& diff);
    // Replaces the document's content with the diff as formatted plain text, in the colours of the
    // current palette.
    static void write(QTextDocument& document, const TextDiff& diff, bool showDeletions, double fontSize);

private:
    void rebuild();

    TextDiff m_diff;
    bool m_showDeletions;
    double m_fontSize;
};

} // namespace scrivlet
