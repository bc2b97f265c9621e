#include "platform/fake/FakeDesktopAppearance.h"
#include "ui/FloatingPanel.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QLabel>
#include <QTest>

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
