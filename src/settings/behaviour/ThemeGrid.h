#pragma once

#include <QList>
#include <QWidget>

namespace scrivlet {

// Columns of the theme grid at a width: as many as fit at 150 each with 12 between them (at
// least one), each as wide as the width allows but at most 240.
struct ThemeGridColumns
{
    int count = 1;
    int width = 150;

    bool operator==(const ThemeGridColumns&) const = default;
};
ThemeGridColumns themeGridColumns(int availableWidth);

// Lays its cards out in those columns, rows 12 apart, from the leading edge; as tall as its rows.
class ThemeGrid : public QWidget
{
    Q_OBJECT

public:
    explicit ThemeGrid(QWidget* parent = nullptr);

    void addCard(QWidget* card);
    const QList<QWidget*>& cards() const { return m_cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the cards at `width` and returns the height they take.
    int place(int width, bool move) const;

    QList<QWidget*> m_cards;
};

} // namespace scrivlet
