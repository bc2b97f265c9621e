#pragma once

#include <QWidget>

namespace scrivlet {

// The root of every window's and floating panel's content: gives it the whole Qt palette of the
// current colour palette and look (themedQPalette) and repaints it whenever the theme changes, so
// a new palette, look or accent colour reaches every open window at once, stock controls included.
class Themed : public QWidget
{
    Q_OBJECT

public:
    explicit Themed(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

private:
    void applyTheme();

    QWidget* m_content;
};

} // namespace scrivlet
