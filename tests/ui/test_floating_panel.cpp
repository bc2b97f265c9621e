#include "platform/fake/FakeDesktopAppearance.h"
#include "ui/FloatingPanel.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

using namespace scrivlet;

namespace {

// A content whose height the test changes.
class GrowingContent : public QWidget
{
public:
    QSize hint {200, 60};
    QSize sizeHint() const override { return hint; }
    void grow(int height)
    {
        hint.setHeight(height);
        updateGeometry();
    }
};

} // namespace

class TestFloatingPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>()); }

    void takesTheContentsSize()
    {
        FloatingPanel panel(false);
        panel.setContent(new GrowingContent);
        QCOMPARE(panel.size(), QSize(200, 60));
    }

    void contentGrowthKeepsThePinnedEdge_data()
    {
        QTest::addColumn<double>("anchorY");
        QTest::addColumn<bool>("pinsTopEdge");
        const double screenHeight = ScreenGeometry::areaOf(QGuiApplication::primaryScreen())->frame.height;
        QTest::newRow("below the selection: the top stays") << screenHeight * 0.6 << true;
        QTest::newRow("above the selection: the bottom stays") << 20.0 << false;
    }

    void contentGrowthKeepsThePinnedEdge()
    {
        QFETCH(double, anchorY);
        QFETCH(bool, pinsTopEdge);
        FloatingPanel panel(true);
        auto* content = new GrowingContent;
        panel.setContent(content);
        panel.position(ScreenRect {100, anchorY, 80, 16}, 10);
        QCOMPARE(panel.pinsTopEdge(), pinsTopEdge);
        panel.orderFront();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const ScreenRect before = panel.frame();

        content->grow(140);
        QTRY_COMPARE(panel.frame().height, 140.0);
        const ScreenRect after = panel.frame();
        if (pinsTopEdge)
            QCOMPARE(after.maxY(), before.maxY());
        else
            QCOMPARE(after.minY(), before.minY());
        QCOMPARE(after.minX(), before.minX());
    }

    // While the window manager takes a panel just shown in, the window system may report it at
    // another place for a moment (openbox: its frame's first place, the screen's top left corner)
    // before the panel is where it was put. Content that grows or shrinks meanwhile keeps the
    // panel where it was put, pinned edge still.
    void aResizeWhileTheWindowManagerTakesThePanelInKeepsItsPlace_data()
    {
        QTest::addColumn<double>("anchorY");
        const double screenHeight = ScreenGeometry::areaOf(QGuiApplication::primaryScreen())->frame.height;
        QTest::newRow("below the selection") << screenHeight * 0.9;
        QTest::newRow("above the selection") << 20.0;
    }

    void aResizeWhileTheWindowManagerTakesThePanelInKeepsItsPlace()
    {
        QFETCH(double, anchorY);
        FloatingPanel panel(true);
        auto* content = new GrowingContent;
        panel.setContent(content);
        panel.position(ScreenRect {700, anchorY, 80, 16}, 10);
        panel.orderFront();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const ScreenRect placed = panel.frame();
        const QRect put = panel.geometry();

        // The window, moved under the panel by the window system.
        panel.windowHandle()->setPosition(0, 0);
        QTRY_COMPARE(panel.geometry().topLeft(), QPoint(0, 0));
        content->grow(140);
        QTRY_COMPARE(panel.frame().height, 140.0);
        const QRect grown = panel.geometry();
        QCOMPARE(grown.left(), put.left());
        if (panel.pinsTopEdge())
            QCOMPARE(grown.top(), put.top());
        else
            QCOMPARE(grown.bottom(), put.bottom());
        QCOMPARE(panel.frame().minX(), placed.minX());
    }

    // A press on the background moves the panel only once the held button drags it past the
    // platform's drag distance, and then by the whole drag; a press that does not drag that far is
    // a click and leaves the panel where it is. Either way the move ends with the button.
    void aPressOnTheBackgroundMovesThePanelOnlyWhenItDrags_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<bool>("moves");
        const int distance = QGuiApplication::styleHints()->startDragDistance();
        QTest::newRow("a click") << Qt::LeftButton << QPoint(0, 0) << false;
        QTest::newRow("below the drag distance, across") << Qt::LeftButton << QPoint(distance - 1, 0) << false;
        QTest::newRow("below the drag distance, aslant")
            << Qt::LeftButton << QPoint(-(distance / 2), distance - 1 - distance / 2) << false;
        QTest::newRow("past the drag distance, down and right") << Qt::LeftButton << QPoint(40, 25) << true;
        QTest::newRow("past the drag distance, up and left") << Qt::LeftButton << QPoint(-30, -45) << true;
        QTest::newRow("the right button") << Qt::RightButton << QPoint(40, 25) << false;
    }

    void aPressOnTheBackgroundMovesThePanelOnlyWhenItDrags()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, drag);
        QFETCH(bool, moves);
        FloatingPanel panel(true);
        // A label takes no press: all of it is background.
        auto* label = new QLabel(QStringLiteral("Preview"));
        label->setMinimumSize(240, 120);
        panel.setContent(label);
        panel.setFrameOrigin({300, 300});
        panel.orderFront();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWindow* window = panel.windowHandle();
        const QRect before = panel.geometry();

        // The pointer goes in steps from the press to the end of the drag, as a hand moves it.
        const QPoint press = panel.mapToGlobal(QPoint(60, 40));
        const auto pointTo = [&](const QPoint& global) { QTest::mouseMove(window, window->mapFromGlobal(global)); };
        QTest::mousePress(window, button, Qt::NoModifier, window->mapFromGlobal(press));
        constexpr int steps = 4;
        for (int step = 1; step <= steps; ++step)
            pointTo(press + drag * step / steps);
        QTest::mouseRelease(window, button, Qt::NoModifier, window->mapFromGlobal(press + drag));
        const QRect expected = moves ? before.translated(drag) : before;
        QCOMPARE(panel.geometry(), expected);

        // The button is up: the pointer goes on without the panel.
        pointTo(press + drag + QPoint(30, 30));
        QCOMPARE(panel.geometry(), expected);
    }

    void escapeCallsCancelWhenSet()
    {
        FloatingPanel panel(true);
        panel.setContent(new QLabel(QStringLiteral("Preview")));
        QTest::keyClick(&panel, Qt::Key_Escape); // nothing set: nothing happens
        int cancels = 0;
        panel.setOnCancel([&cancels] { ++cancels; });
        QTest::keyClick(&panel, Qt::Key_Escape);
        QCOMPARE(cancels, 1);
    }

    void aPaletteChangeReachesOpenPanels()
    {
        Theme::shared().setThemeID(QStringLiteral("sky"));
        FloatingPanel panel(true);
        auto* content = new QLabel(QStringLiteral("Preview"));
        panel.setContent(content);
        panel.orderFront();
        QCOMPARE(content->palette().color(QPalette::Highlight), ThemePalettes::sky().accent.resolved());

        Theme::shared().setThemeID(QStringLiteral("rose"));
        QCOMPARE(content->palette().color(QPalette::Highlight), ThemePalettes::rose().accent.resolved());
        Theme::shared().setAppearanceMode(AppearanceMode::Dark);
        QCOMPARE(content->palette().color(QPalette::Highlight), QColor(0xEC, 0x6F, 0x9F));
        Theme::shared().setAppearanceMode(AppearanceMode::System);
        Theme::shared().setThemeID(QStringLiteral("sky"));
    }
};

QTEST_MAIN(TestFloatingPanel)
#include "test_floating_panel.moc"
