#pragma once

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace scrivlet {

// A key combination drawn as a row of key caps, one per entry ("Ctrl", "Alt", "Space"), for
// shortcut fields, the palette and the guides. Screen readers get the row as one element named
// by the entries joined with spaces. Entries are drawn as plain text.
class Keycaps : public QWidget
{
    Q_OBJECT

public:
    enum class Size { Small, Large };

    Keycaps(QStringList keys, Size size, QWidget* parent = nullptr);

    const QStringList& keys() const { return m_keys; }
    void setKeys(const QStringList& keys);
    Size capSize() const { return m_size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The caps of `keys` laid out from (0, 0), left to right. The row is as tall as a cap plus
    // its shadow below.
    static QList<QRectF> capRects(const QStringList& keys, Size size);
    static QSizeF rowSize(const QStringList& keys, Size size);
    // Draws the row with its top-left corner at `origin`.
    static void paint(QPainter& painter, const QPointF& origin, const QStringList& keys, Size size);
    static QString accessibleLabel(const QStringList& keys);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_keys;
    Size m_size;
};

} // namespace scrivlet
