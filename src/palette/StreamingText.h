#pragma once

#include <QWidget>

class QTextLayout;

namespace scrivlet {

// The reply as it arrives: the text, then a caret in the accent colour, wrapped to the width with
// 4 points between lines. Drawn as plain text whatever it holds; not selectable (it changes under
// the pointer).
class StreamingText : public QWidget
{
    Q_OBJECT

public:
    explicit StreamingText(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text and caret laid out in lines `width` wide; returns the height they take.
    double layOut(QTextLayout& layout, double width) const;

    QString m_text;
};

} // namespace scrivlet
