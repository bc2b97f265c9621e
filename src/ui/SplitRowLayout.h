#pragma once

#include <QLayout>
#include <QList>

namespace scrivlet {

// Buttons along a row: some from its start, the others at its end, with flexible space between
// them. When the row is too narrow for both groups, the end's move to a row of their own below,
// still at the end, rather than push past the edge. Items keep their ideal size (size hint) and sit
// in the middle of their row's height; `spacing` is the gap between neighbours and between rows.
class SplitRowLayout : public QLayout
{
    Q_OBJECT

public:
    explicit SplitRowLayout(int spacing, QWidget* parent = nullptr);
    ~SplitRowLayout() override;

    void addLeading(QWidget* widget);
    void addTrailing(QWidget* widget);

    // Goes to the start.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_leading.size() + m_trailing.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The width and height a group takes on one row.
    QSize groupSize(const QList<QLayoutItem*>& group) const;
    bool splitsAt(int width) const;
    // Lays the group out from `left` on the row at `top`, `height` high.
    void placeGroup(const QList<QLayoutItem*>& group, int left, int top, int height);

    QList<QLayoutItem*> m_leading;
    QList<QLayoutItem*> m_trailing;
};

} // namespace scrivlet
