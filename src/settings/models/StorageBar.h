#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace scrivlet {

// The bar of the Models pane's storage line: a grey capsule holding one coloured segment per
// downloaded model, each as wide as its share of the used and free space together. Hovering a
// segment names its model and size.
class StorageBar : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString name;
        QString colorHex;
        qint64 bytes = 0;

        bool operator==(const Entry&) const = default;
    };

    explicit StorageBar(QWidget* parent = nullptr);

    void setEntries(QList<Entry> entries, double total);
    const QList<Entry>& entries() const { return m_entries; }
    // The segments' rectangles in the widget, in the entries' order.
    QList<QRectF> segmentRects() const;
    // "<name>: <size>" of the segment under `point`, or nothing.
    QString toolTipAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF capsule() const;

    QList<Entry> m_entries;
    double m_total = 0;
};

} // namespace scrivlet
