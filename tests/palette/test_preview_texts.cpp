/*
 * Checks the preview's small text and height functions from tables of inputs and expected results,
 * with no session, view or window. The status text and chip tooltips are compared as whole
 * strings. The body height goes through two steps in order: a new measurement is first accepted or
 * dropped against the stored height, then the height taken is clamped for showing.
 */
#include "palette/PreviewBodyHeight.h"
#include "palette/PreviewTexts.h"

#include <QTest>

using namespace scrivlet;

class TestPreviewTexts : public QObject
{
    Q_OBJECT

private slots:
    void elapsedText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("under ten: one decimal") << 9.94 << QStringLiteral("Working… 9.9 s");
        // 9.96 is under ten, so it gets one decimal and rounds to 10.0 only when printed. Choosing
        // the format after rounding would give "10 s".
        QTest::newRow("format chosen on the unrounded value") << 9.96 << QStringLiteral("Working… 10.0 s");
        QTest::newRow("ten: no decimals") << 10.0 << QStringLiteral("Working… 10 s");
        QTest::newRow("minutes") << 125.4 << QStringLiteral("Working… 125 s");
        QTest::newRow("start") << 0.0 << QStringLiteral("Working… 0.0 s");
    }

    void elapsedText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(PreviewTexts::elapsedText(seconds), text);
    }

    void chipToolTips_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("current, first") << true << 0 << QStringLiteral("Run Shorter again (Ctrl+1)");
        QTest::newRow("other, ninth") << false << 8 << QStringLiteral("Shorter on the same text (Ctrl+9)");
        // The index counts from zero: 8 is Ctrl+9, and 9 would need a tenth digit key, so the
        // shortcut is left out.
        QTest::newRow("other, tenth: no key") << false << 9 << QStringLiteral("Shorter on the same text");
        QTest::newRow("current, tenth: no key") << true << 9 << QStringLiteral("Run Shorter again");
    }

    void chipToolTips()
    {
        QFETCH(bool, current);
        QFETCH(int, index);
        QFETCH(QString, toolTip);
        QCOMPARE(PreviewTexts::chipToolTip(QStringLiteral("Shorter"), current, index), toolTip);
    }

    void bodyHeightClamp_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("acceptedHeight");
        QTest::addColumn<double>("shownHeight");
        QTest::newRow("small content: the minimum") << 40.0 << 12.0 << 12.0 << 40.0;
        QTest::newRow("in range: as measured") << 40.0 << 200.0 << 200.0 << 200.0;
        QTest::newRow("tall content: the maximum, scrolled") << 200.0 << 500.0 << 500.0 << 320.0;
        // The change is 0.4, so the stored 200.0 stays and the layout does not stir.
        QTest::newRow("sub-point change dropped") << 200.0 << 200.4 << 200.0 << 200.0;
        QTest::newRow("change of more than half a point taken") << 200.0 << 200.6 << 200.6 << 200.6;
        QTest::newRow("exactly half a point dropped") << 200.0 << 199.5 << 200.0 << 200.0;
    }

    void bodyHeightClamp()
    {
        QFETCH(double, stored);
        QFETCH(double, measured);
        QFETCH(double, acceptedHeight);
        QFETCH(double, shownHeight);
        // The height taken is kept unclamped: 500 stays 500 here, and becomes 320 in the next
        // step.
        const double taken = PreviewBodyHeight::accepted(stored, measured);
        QCOMPARE(taken, acceptedHeight);
        QCOMPARE(PreviewBodyHeight::clamped(taken), shownHeight);
    }
};

QTEST_GUILESS_MAIN(TestPreviewTexts)
#include "test_preview_texts.moc"
