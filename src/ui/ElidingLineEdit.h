#pragma once

#include <QLineEdit>

namespace scrivlet {

// A one-line field for a name or an address: while it has the focus it edits as any field does;
// once the focus is elsewhere it shows the text from its start, and a text too long for it is cut
// at the end with "…" (screen readers still get all of it).
class ElidingLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ElidingLineEdit(QWidget* parent = nullptr);

    // What the field shows now: the whole text while it has the focus or the text fits, else the
    // text's start with "…".
    QString shownText() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the text is drawn: the field less its frame and margins.
    QRect textArea() const;
    // The text is wider than the field.
    bool overflows() const;
    // The text is shown cut.
    bool isCut() const;
};

} // namespace scrivlet
