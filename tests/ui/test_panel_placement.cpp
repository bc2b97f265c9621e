#include "ui/PanelPlacement.h"

#include <QTest>

using namespace scrivlet;

Q_DECLARE_METATYPE(std::optional<ScreenRect>)

namespace {

// A 1440×900 laptop screen with a 40-high dock below and a 25-high bar on top, and a second
// screen to its right, set 100 higher.
const ScreenArea laptop {{0, 0, 1440, 900}, {0, 40, 1440, 835}};
const ScreenArea external {{1440, 100, 1280, 800}, {1440, 130, 1280, 770}};

DesktopLayout desktopWithMouseAt(ScreenPoint mouse)
{
    return DesktopLayout {{laptop, external}, laptop, mouse};
}

} // namespace

class TestPanelPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placesNearTheAnchor_data()
    {
        QTest::addColumn<std::optional<ScreenRect>>("anchor");
        QTest::addColumn<double>("gap");
        QTest::addColumn<ScreenPoint>("mouse");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("pinsTopEdge");

        const ScreenPoint mouse {700, 300};
        // Top edge 10 under the anchor, left edge 6 before it.
        QTest::newRow("below") << std::optional(ScreenRect {200, 500, 100, 20}) << 10.0 << mouse << 194.0 << 370.0
                               << true;
        // No room below (370 − 400 would leave the screen): the bottom edge goes 10 above the anchor.
        QTest::newRow("above") << std::optional(ScreenRect {200, 100, 100, 20}) << 10.0 << mouse << 194.0 << 130.0
                               << false;
        // Near the right edge the panel ends 8 inside the visible frame: 1440 − 300 − 8.
        QTest::newRow("clamped right") << std::optional(ScreenRect {1400, 500, 30, 20}) << 8.0 << mouse << 1132.0
                                       << 372.0 << true;
        QTest::newRow("clamped left") << std::optional(ScreenRect {2, 500, 30, 20}) << 8.0 << mouse << 8.0 << 372.0
                                      << true;
        // Close under the top bar: clamped to 875 − 120 − 8.
        QTest::newRow("clamped below the top")
            << std::optional(ScreenRect {200, 1000, 100, 20}) << 10.0 << mouse << 194.0 << 747.0 << true;
        // Without an anchor: centred, at 62 % of the visible height of the screen under the mouse.
        QTest::newRow("no anchor") << std::optional<ScreenRect>() << 10.0 << mouse << 570.0 << 40 + 0.62 * 835 << true;
        QTest::newRow("no anchor, second screen") << std::optional<ScreenRect>() << 10.0 << ScreenPoint {2000, 400}
                                                  << 1440 + 640 - 150.0 << 130 + 0.62 * 770 << true;
        QTest::newRow("no anchor, mouse off every screen")
            << std::optional<ScreenRect>() << 10.0 << ScreenPoint {-500, -500} << 570.0 << 40 + 0.62 * 835 << true;
        // The anchor, not the mouse, picks the screen.
        QTest::newRow("anchor on the second screen")
            << std::optional(ScreenRect {2000, 500, 100, 20}) << 8.0 << mouse << 1994.0 << 372.0 << true;
    }

    void placesNearTheAnchor()
    {
        QFETCH(std::optional<ScreenRect>, anchor);
        QFETCH(double, gap);
        QFETCH(ScreenPoint, mouse);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, pinsTopEdge);
        const auto placement = PanelPlacements::near(anchor, gap, {300, 120}, desktopWithMouseAt(mouse));
        QVERIFY(placement);
        QCOMPARE(placement->origin.x, x);
        QCOMPARE(placement->origin.y, y);
        QCOMPARE(placement->pinsTopEdge, pinsTopEdge);
    }

    void aPanelTallerThanTheScreenKeepsItsTopInside()
    {
        // The upper bound is applied last: 875 − 1000 − 8.
        const auto placement
            = PanelPlacements::near(ScreenRect {200, 500, 100, 20}, 10, {300, 1000}, desktopWithMouseAt({700, 300}));
        QCOMPARE(placement->origin.y, -133.0);
    }

    void withoutScreensTheCallerCentres()
    {
        const DesktopLayout empty {{}, std::nullopt, {10, 10}};
        QCOMPARE(PanelPlacements::near(std::nullopt, 10, {300, 120}, empty), std::nullopt);
        QCOMPARE(PanelPlacements::onMouseScreen({300, 120}, empty), std::nullopt);
        QCOMPARE(PanelPlacements::toastOriginWithoutAnchor({300, 40}, empty), std::nullopt);
    }

    void placesOnTheMouseScreen()
    {
        // Top edge at 72 % of the visible height, no clamping.
        const auto placement = PanelPlacements::onMouseScreen({600, 400}, desktopWithMouseAt({2000, 400}));
        QCOMPARE(placement, (PanelPlacement {{1440 + 640 - 300, 130 + 0.72 * 770 - 400}, true}));
    }

    void toastWithoutAnchorSitsLowOnTheMouseScreen()
    {
        QCOMPARE(PanelPlacements::toastOriginWithoutAnchor({300, 40}, desktopWithMouseAt({700, 300})),
            std::optional(ScreenPoint {720 - 150, 40 + 120}));
        // On the second screen: 120 above the bottom of its visible frame, centred on it.
        QCOMPARE(PanelPlacements::toastOriginWithoutAnchor({300, 40}, desktopWithMouseAt({2000, 400})),
            std::optional(ScreenPoint {1440 + 640 - 150, 130 + 120}));
    }

    void resizesKeepThePinnedEdge_data()
    {
        QTest::addColumn<ScreenRect>("current");
        QTest::addColumn<ScreenRect>("proposed");
        QTest::addColumn<bool>("pinsTopEdge");
        QTest::addColumn<ScreenRect>("expected");

        QTest::newRow("top pinned: grows downward")
            << ScreenRect {100, 400, 300, 100} << ScreenRect {100, 400, 300, 160} << true
            << ScreenRect {100, 340, 300, 160};
        QTest::newRow("bottom pinned: grows upward")
            << ScreenRect {100, 400, 300, 100} << ScreenRect {100, 400, 300, 160} << false
            << ScreenRect {100, 400, 300, 160};
        QTest::newRow("top pinned: shrinks upward") << ScreenRect {100, 400, 300, 100} << ScreenRect {100, 400, 320, 60}
                                                    << true << ScreenRect {100, 440, 320, 60};
        // Growing past the top: pushed down to stay 8 inside (875 − 8 − 200).
        QTest::newRow("pushed down from the top") << ScreenRect {100, 700, 300, 100} << ScreenRect {100, 700, 300, 200}
                                                  << false << ScreenRect {100, 667, 300, 200};
        // Growing past the bottom: lifted to 40 + 8.
        QTest::newRow("lifted from the bottom") << ScreenRect {100, 60, 300, 100} << ScreenRect {100, 60, 300, 200}
                                                << true << ScreenRect {100, 48, 300, 200};
        // Taller than the screen: never below the bottom margin.
        QTest::newRow("taller than the screen") << ScreenRect {100, 400, 300, 100} << ScreenRect {100, 400, 300, 1000}
                                                << false << ScreenRect {100, 48, 300, 1000};
        QTest::newRow("a move passes unchanged") << ScreenRect {100, 400, 300, 100} << ScreenRect {120, 400, 300, 160}
                                                 << true << ScreenRect {120, 400, 300, 160};
        QTest::newRow("same height passes unchanged")
            << ScreenRect {100, 400, 300, 100} << ScreenRect {100, 400, 340, 100} << true
            << ScreenRect {100, 400, 340, 100};
        QTest::newRow("from zero height passes unchanged") << ScreenRect {100, 400, 300,
            0} << ScreenRect {100, 400, 300, 100} << true << ScreenRect {100, 400, 300, 100};
    }

    void resizesKeepThePinnedEdge()
    {
        QFETCH(ScreenRect, current);
        QFETCH(ScreenRect, proposed);
        QFETCH(bool, pinsTopEdge);
        QFETCH(ScreenRect, expected);
        QCOMPARE(PanelPlacements::resizedFrame(current, proposed, true, pinsTopEdge, laptop.visibleFrame), expected);
    }

    void hiddenPanelsResizeFreely()
    {
        const ScreenRect current {100, 400, 300, 100};
        const ScreenRect proposed {100, 400, 300, 160};
        QCOMPARE(PanelPlacements::resizedFrame(current, proposed, false, true, laptop.visibleFrame), proposed);
        // Without a screen the pinned edge still holds.
        QCOMPARE(PanelPlacements::resizedFrame(current, proposed, true, true, std::nullopt),
            (ScreenRect {100, 340, 300, 160}));
    }

    void qtRectanglesConvertOnce()
    {
        // A 900-high primary screen: Qt's y = 50 from the top is y-up 900 − 150 at the bottom edge.
        const QRectF qtRect(100, 50, 300, 100);
        const ScreenRect rect = ScreenGeometry::fromQt(qtRect, 900);
        QCOMPARE(rect, (ScreenRect {100, 750, 300, 100}));
        QCOMPARE(ScreenGeometry::toQt(rect, 900), qtRect);
        QCOMPARE(ScreenGeometry::fromQt(QPointF(10, 0), 900), (ScreenPoint {10, 900}));
    }
};

QTEST_GUILESS_MAIN(TestPanelPlacement)
#include "test_panel_placement.moc"
