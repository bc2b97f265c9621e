#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace scrivlet {

// Lays its items out left to right in rows, starting a new row when the next item would pass the
// right edge, the way words wrap: for rows of chips whose number and widths vary. Items keep their
// ideal size (size hint), except one wider than a whole row: it gets the row's width, down to its
// own minimum (a chip with a long name then cuts it). A row is as tall as its tallest item and
// items sit at its top. `spacing` is the gap between neighbours and between rows.
class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return m_spacing; }

    // The size the items need within a width limit (none: one row). Strict wrap test: an item that
    // ends exactly on the limit stays, and the first item of a row never wraps. The width is
    // clamped to the limit.
    static QSizeF measure(const QList<QSizeF>& items, std::optional<double> widthLimit, double spacing);
    // Where each item goes inside `bounds`.
    static QList<QRectF> place(const QRectF& bounds, const QList<QSizeF>& items, double spacing);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    double m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace scrivlet
