#pragma once

#include <QScrollArea>

namespace scrivlet {

// A vertical scroll area as tall as its content, from 40 up to 320 points, after which the content
// scrolls. The content is padded 14 left and right and 12 top and bottom. New text never moves the
// scroll position.
class MeasuredScroll : public QScrollArea
{
    Q_OBJECT

public:
    // `contentWidth` is the width the padded content is laid out in (the panel's inner width)
    // until the area is shown, then the width of the area less its scroll bar;
    // `bodyHeight` the stored height to start from.
    MeasuredScroll(QWidget* content, int contentWidth, double bodyHeight, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // The last accepted measured height of the padded content.
    double bodyHeight() const { return m_bodyHeight; }
    // Measures the padded content again and takes the new height unless it moved by half a point
    // or less.
    void remeasure();
    // Takes a measured height as remeasure() does.
    void takeMeasuredHeight(double measured);

private:
    QWidget* m_content;
    QWidget* m_padded;
    int m_contentWidth;
    double m_bodyHeight;
};

} // namespace scrivlet
