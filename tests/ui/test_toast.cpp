/*
 * Checks the toast from its static interface down to the widget on screen. Showing a view fills a
 * panel whose chrome holds the toast widget, and the tests read text, line widths, frame and
 * pixels back from there. The toast is shared state with a running timer, so it is hidden after
 * every test. Timing is tested with short real waits, and the theme runs on a fake desktop in a
 * fixed light mode.
 */
#include "platform/fake/FakeDesktopAppearance.h"
#include "ui/FloatingPanel.h"
#include "ui/PanelChrome.h"
#include "ui/PanelPlacement.h"
#include "ui/Theme.h"
#include "ui/Toast.h"
#include "ui/ToastWidget.h"

#include <QAccessible>
#include <QTest>

using namespace scrivlet;

namespace {

const ToastView copied {QStringLiteral("doc.on.doc.fill"), QStringLiteral("Copied"),
    QStringLiteral("Paste it anywhere with Ctrl+V."), Toast::Style::Success};
const ToastView paused {
    QStringLiteral("pause.circle"), QStringLiteral("Scrivlet is paused"), std::nullopt, Toast::Style::Success};
// The one view without an icon name; its title ends in an ellipsis, which matters for the spoken
// text.
const ToastView working {
    QString(), QStringLiteral("Fix spelling…"), QStringLiteral("Qwen 3 · On this computer"), Toast::Style::Working};

// Goes from the panel through its chrome to the toast widget. The result is null if there is no
// panel yet or a layer is of another type, so tests call it after showing a toast.
ToastWidget* shownToast()
{
    FloatingPanel* panel = Toast::panel();
    auto* chrome = panel ? qobject_cast<PanelChrome*>(panel->content()) : nullptr;
    return chrome ? qobject_cast<ToastWidget*>(chrome->content()) : nullptr;
}

bool toastVisible()
{
    return Toast::panel() && Toast::panel()->isVisible();
}

} // namespace

class TestToast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Keeps the real desktop's colour scheme and accent out of the results.
        Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>());
        Theme::shared().setAppearanceMode(AppearanceMode::Light);
    }

    // Runs after a failed test as well, so a sticky toast cannot stay open into the next one.
    void cleanup() { Toast::hide(); }

    void showsTheViewAndAnnouncesIt()
    {
        Toast::show(copied, std::nullopt, Toast::successDuration);
        QVERIFY(toastVisible());
        QCOMPARE(shownToast()->view(), copied);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shownToast());
        QCOMPARE(accessible->role(), QAccessible::Notification);
        // Title and detail are read as one text, with a full stop added after a title that lacks
        // closing punctuation.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Copied. Paste it anywhere with Ctrl+V."));

        Toast::show(paused, std::nullopt, Toast::successDuration);
        QCOMPARE(QAccessible::queryAccessibleInterface(shownToast())->text(QAccessible::Name),
            QStringLiteral("Scrivlet is paused"));

        // A title that ends its own sentence gets no second stop.
        Toast::show(working, std::nullopt, 0, true);
        QCOMPARE(QAccessible::queryAccessibleInterface(shownToast())->text(QAccessible::Name),
            QStringLiteral("Fix spelling… Qwen 3 · On this computer"));
    }

    void aLongDetailWrapsToThreeLinesWithin460()
    {
        ToastView longWarning = copied;
        longWarning.style = Toast::Style::Warning;
        // Eight repeats of 59 characters give 472, far more than the allowed lines hold, so both
        // the line limit and the width limit come into play.
        longWarning.detail = QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V. ").repeated(8);
        Toast::show(longWarning, std::nullopt, Toast::warningDuration);
        QCOMPARE(shownToast()->lineCount(), 3);
        QVERIFY(shownToast()->width() <= 460);
        // The panel may be two pixels wider than the toast inside it.
        QVERIFY(Toast::panel()->width() <= 462);

        Toast::show(paused, std::nullopt, Toast::successDuration);
        QCOMPARE(shownToast()->lineCount(), 1);
        QVERIFY(Toast::panel()->width() < 300);
    }

    // A text that wraps is spread over its lines: the last one is never a lone word.
    void wrappedLinesAreBalanced_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("server error")
            << QStringLiteral("Invalid API Key")
            << QStringLiteral(
                   "The provider refused the key. Check it in Settings › Providers and try again with a new key.");
        QTest::newRow("long title") << QStringLiteral(
            "Couldn’t reach the model server on this computer right now, so nothing changed")
                                    << QString();
    }

    void wrappedLinesAreBalanced()
    {
        QFETCH(QString, title);
        QFETCH(QString, detail);
        // The table cannot hold a missing detail, so an empty text stands for it and is turned
        // into nullopt here.
        ToastView warning {QStringLiteral("exclamationmark.triangle.fill"), title,
            detail.isEmpty() ? std::nullopt : std::optional(detail), Toast::Style::Warning};
        Toast::show(warning, std::nullopt, Toast::warningDuration);
        const QList<double> widths = shownToast()->lineWidths();
        QVERIFY(widths.size() >= 2);
        // With a first line of 300 pixels the last must reach 150. On failure the message prints
        // both widths.
        QVERIFY2(widths.constLast() >= 0.5 * widths.constFirst(),
            qPrintable(QStringLiteral("%1 after %2").arg(widths.constLast()).arg(widths.constFirst())));
    }

    void hidesAfterItsDuration()
    {
        Toast::show(copied, std::nullopt, 0.2);
        QVERIFY(toastVisible());
        // Durations are in seconds but this limit is in milliseconds; it leaves ample time for the
        // fade after the 0.2 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!toastVisible(), 3000);
        // Faded out, then made opaque again for the next toast.
        QCOMPARE(Toast::panel()->windowOpacity(), 1.0);
    }

    void aNewToastReplacesTheOldOneAndOnlyItsTimerRuns()
    {
        Toast::show(copied, std::nullopt, 0.2);
        Toast::show(paused, std::nullopt, 1.5);
        QCOMPARE(shownToast()->view(), paused);
        // By now a leftover first timer would have hidden the panel or begun to fade it, while the
        // second toast still has about 0.8 seconds to run.
        QTest::qWait(700); // past the first toast's time and fade
        QVERIFY(toastVisible());
        QCOMPARE(Toast::panel()->windowOpacity(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!toastVisible(), 5000);
    }

    void aStickyToastStaysUntilReplaced()
    {
        // The sticky flag overrides the duration: 0.1 seconds would be long over after the wait
        // below.
        Toast::show(working, std::nullopt, 0.1, true);
        QTest::qWait(500);
        QVERIFY(toastVisible());
        Toast::show(copied, std::nullopt, 0.2);
        QTRY_VERIFY_WITH_TIMEOUT(!toastVisible(), 3000);
    }

    void hidingIsImmediateAndCancelsTheFade()
    {
        Toast::show(copied, std::nullopt, 0.2);
        Toast::hide();
        QVERIFY(!toastVisible());
        // The cancelled dismissal does not come back to hide a later sticky toast.
        Toast::show(working, std::nullopt, 0, true);
        // Long enough for the 0.2 seconds of the first toast to have passed, had its timer
        // survived hide().
        QTest::qWait(600);
        QVERIFY(toastVisible());
    }

    void withoutAnAnchorItSitsLowOnTheScreen()
    {
        Toast::show(copied, std::nullopt, Toast::successDuration);
        const DesktopLayout desktop = ScreenGeometry::currentDesktop();
        // Without an anchor the toast goes to the screen that holds the mouse, so the expected
        // frame starts from the same lookup.
        const ScreenArea screen = *PanelPlacements::screenAt(desktop.mouse, desktop);
        const ScreenRect frame = Toast::panel()->frame();
        // In these coordinates y grows upwards, so minY is the lower edge and the toast floats 120
        // above the bottom of the usable area.
        QCOMPARE(frame.minY(), screen.visibleFrame.minY() + 120);
        // Centring an odd width on whole pixels can be off by a fraction, hence the tolerance of
        // 1.
        QVERIFY(std::abs(frame.midX() - screen.visibleFrame.midX()) <= 1);
    }

    void anAnchorNearTheBottomPutsItAbove()
    {
        const ScreenRect anchor {200, 30, 120, 18};
        Toast::show(copied, anchor, Toast::successDuration);
        // The anchor spans 30 to 48 in y, so the toast's lower edge lies at 56; its left edge is
        // at 200 - 6 = 194.
        QCOMPARE(Toast::panel()->frame().minY(), anchor.maxY() + 8);
        QCOMPARE(Toast::panel()->frame().minX(), anchor.minX() - 6);
    }

    void aPaletteChangeReachesTheOpenToast()
    {
        // Sticky, so the same toast stays open through both changes of look and has to repaint
        // itself.
        Toast::show(working, std::nullopt, 0, true);
        const auto cardPixel = [] {
            QWidget* panel = Toast::panel();
            // Six pixels in from the right edge at half height samples the card's background
            // rather than its text.
            return panel->grab().toImage().pixelColor(panel->width() - 6, panel->height() / 2);
        };
        // Lightness runs from 0 to 255; the wide gap between 200 and 80 tests light against dark
        // without tying the test to exact colours.
        QVERIFY(cardPixel().lightness() > 200);
        Theme::shared().setAppearanceMode(AppearanceMode::Dark);
        QVERIFY(cardPixel().lightness() < 80);
        // The light mode is set only once for the whole class, so it has to be restored here.
        Theme::shared().setAppearanceMode(AppearanceMode::Light);
    }
};

QTEST_MAIN(TestToast)
#include "test_toast.moc"
