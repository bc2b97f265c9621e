#pragma once

#include <QWidget>

#include <vector>

namespace scrivlet {

// The reply as it arrives: the text, then a caret in the accent colour, wrapped to the width with
// 4 points between lines. Drawn as plain text whatever it holds; not selectable (it changes under
// the pointer).
//
// A new text is laid out only from the line before its first change: the lines above stay as they
// were, so a reply that grows costs what it adds, however long it already is. The lines are kept
// per width asked (the scroll area asks at its width with and without its scroll bar), and painting
// shapes only the lines in view.
class StreamingText : public QWidget
{
    Q_OBJECT

public:
    // What laying out and painting the text have cost since the widget was made.
    struct Work
    {
        qsizetype texts = 0; // new texts taken
        qsizetype lines = 0; // lines laid out, to measure or to paint
        qsizetype characters = 0; // characters in those lines
    };

    explicit StreamingText(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    const Work& work() const { return m_work; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One line of the text and caret: where it starts and how long it is, in the text followed by
    // the caret, and where it sits.
    struct Line
    {
        qsizetype start = 0;
        qsizetype length = 0;
        double top = 0;
        double height = 0;
        bool rightToLeft = false;
    };

    // The lines at one width; those that start at or after `changedFrom` are out of date.
    struct Lines
    {
        int width = 0;
        std::vector<Line> lines;
        qsizetype changedFrom = 0;
        quint64 lastUse = 0;

        double height() const;
    };

    // The lines at `width`, up to date.
    const Lines& linesAt(int width) const;
    void layOutFrom(Lines& lines, qsizetype lineIndex) const;
    // [from, to) of the text followed by the caret.
    QString shownPart(qsizetype from, qsizetype to) const;

    QString m_text;
    mutable std::vector<Lines> m_widths;
    mutable quint64 m_uses = 0;
    mutable Work m_work;
};

} // namespace scrivlet
