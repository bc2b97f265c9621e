/*
 * Checks the row wrapping of FlowLayout from two sides. The data-driven tests call measure and
 * place directly on plain sizes, and the later ones drive the same rules through the layout
 * interface with child widgets. The spacing is 6 throughout, within a row and between rows. The
 * widths 86 and 85 recur on purpose: two items 40 wide just fit the first (40 + 6 + 40) and just
 * miss the second.
 */
#include "ui/FlowLayout.h"

#include <QTest>
#include <QWidget>

using namespace scrivlet;

// Makes the optional width a type QTest can store in a data column.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Gives a braced list its element type; a bare one cannot stand as an operand of <<.
QList<QSizeF> sizes(std::initializer_list<QSizeF> list)
{
    return QList<QSizeF>(list);
}

// A plain QWidget has no size hint of its own, so the fixed size is what the layout works with.
// The parent deletes the chip.
QWidget* chip(QWidget* parent, int width, int height)
{
    auto* widget = new QWidget(parent);
    widget->setFixedSize(width, height);
    return widget;
}

// A chip 120 wide that can do with 30.
struct WideChip : QWidget
{
    using QWidget::QWidget;
    QSize sizeHint() const override { return {120, 20}; }
    QSize minimumSizeHint() const override { return {30, 20}; }
};

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void measures_data()
    {
        QTest::addColumn<QList<QSizeF>>("items");
        QTest::addColumn<std::optional<double>>("width");
        QTest::addColumn<QSizeF>("expected");

        const QList<QSizeF> three = sizes({{40, 20}, {40, 20}, {40, 20}});
        QTest::newRow("nothing") << QList<QSizeF>() << std::optional<double>(100.0) << QSizeF(0, 0);
        QTest::newRow("no width: one row")
            << sizes({{40, 20}, {30, 25}, {10, 5}}) << std::optional<double>() << QSizeF(40 + 30 + 10 + 2 * 6, 25);
        // The first row ends at 40 + 6 + 40 = 86, which still counts as fitting; the third item
        // wraps.
        QTest::newRow("second ends exactly on the edge")
            << three << std::optional<double>(86.0) << QSizeF(86, 20 + 6 + 20);
        // The second item would end at 86, so each gets its own row, and the width reported is the
        // widest row's 40, not the 85 offered.
        QTest::newRow("one short of it") << three << std::optional<double>(85.0) << QSizeF(40, 3 * 20 + 2 * 6);
        QTest::newRow("too wide alone, clamped")
            << sizes({{120, 20}, {30, 20}}) << std::optional<double>(100.0) << QSizeF(100, 20 + 6 + 20);
        // The first two take 20 + 6 + 20 = 46 of the 50; the third would end at 72 and wraps.
        QTest::newRow("tallest sets the row")
            << sizes({{20, 10}, {20, 30}, {20, 10}}) << std::optional<double>(50.0) << QSizeF(46, 30 + 6 + 10);
    }

    void measures()
    {
        QFETCH(QList<QSizeF>, items);
        QFETCH(std::optional<double>, width);
        QFETCH(QSizeF, expected);
        QCOMPARE(FlowLayout::measure(items, width, 6), expected);
        // No state survives a pass.
        QCOMPARE(FlowLayout::measure(items, width, 6), expected);
    }

    void placesRowsLeftAlignedAtTheirTops()
    {
        // Rows are counted from the rectangle's own corner at (10, 5). The item 120 wide keeps its
        // full width here, though measure clamps what it reports.
        const QList<QRectF> placed
            = FlowLayout::place(QRectF(10, 5, 86, 200), sizes({{40, 20}, {40, 30}, {40, 20}, {120, 10}}), 6);
        QCOMPARE(placed,
            QList<QRectF>({QRectF(10, 5, 40, 20), QRectF(56, 5, 40, 30), QRectF(10, 5 + 30 + 6, 40, 20),
                QRectF(10, 5 + 30 + 6 + 20 + 6, 120, 10)}));
        QVERIFY(FlowLayout::place(QRectF(0, 0, 10, 10), {}, 6).isEmpty());
    }

    void laysOutRealWidgets()
    {
        QWidget host;
        auto* layout = new FlowLayout(6, &host);
        QList<QWidget*> chips;
        for (int index = 0; index < 3; ++index) {
            chips.append(chip(&host, 40, 20));
            layout->addWidget(chips.last());
        }
        QCOMPARE(layout->sizeHint(), QSize(132, 20));
        QVERIFY(layout->hasHeightForWidth());
        QCOMPARE(layout->heightForWidth(86), 46);
        QCOMPARE(layout->heightForWidth(85), 72);

        // Called directly, so the places are set without showing the host.
        layout->setGeometry(QRect(0, 0, 86, 46));
        QCOMPARE(chips[0]->geometry(), QRect(0, 0, 40, 20));
        QCOMPARE(chips[1]->geometry(), QRect(46, 0, 40, 20));
        QCOMPARE(chips[2]->geometry(), QRect(0, 26, 40, 20));

        // A hidden chip takes no place.
        chips[1]->hide();
        // The same rectangle as before: the layout may not skip the pass because its geometry is
        // unchanged. The third chip moves up to 40 + 6 = 46.
        layout->setGeometry(QRect(0, 0, 86, 46));
        QCOMPARE(chips[2]->geometry(), QRect(46, 0, 40, 20));
    }

    // An item wider than a whole row (a chip with a long name) gets the row's width, down to its
    // own minimum, and the layout asks for no more than that minimum.
    void aWideItemTakesTheRowsWidth()
    {
        QWidget host;
        auto* layout = new FlowLayout(6, &host);
        auto* wide = new WideChip(&host);
        layout->addWidget(chip(&host, 40, 20));
        layout->addWidget(wide);
        // The widest single minimum counts: the chip's 40 against the wide one's 30, not its hint
        // of 120.
        QCOMPARE(layout->minimumSize().width(), 40);

        layout->setGeometry(QRect(0, 0, 86, 46));
        QCOMPARE(wide->geometry(), QRect(0, 26, 86, 20));
        // A row of 20 is below the chip's own minimum, so it stops at 30 and runs past the edge.
        layout->setGeometry(QRect(0, 0, 20, 46));
        QCOMPARE(wide->width(), 30);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "test_flow_layout.moc"
