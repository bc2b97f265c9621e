// Clicks on the preview's and the palette's own surface on a real desktop (openbox, real clicks
// and keys through xdotool), with the real fix pipeline over the Qt text target and a model on
// loopback. A click on a panel's background or title that does not drag is a click like any
// other: the next click, Return or Escape does what it always does. A drag of the background
// moves the panel by the drag, and the next click acts too.
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "fix/FixCoordinator.h"
#include "memory/HistoryStore.h"
#include "model/Preferences.h"
#include "palette/PaletteController.h"
#include "palette/PaletteRow.h"
#include "palette/PaletteView.h"
#include "palette/PreviewFooter.h"
#include "palette/PreviewHeader.h"
#include "palette/PreviewView.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "platform/Workspace.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/AppStateFixture.h"
#include "support/DesktopDriving.h"
#include "support/LoopbackHttpServer.h"
#include "support/SettingsFiles.h"
#include "support/TargetFixScene.h"
#include "ui/AccentButton.h"
#include "ui/ElidedTitle.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

constexpr int generousTimeout = 30000;

// "teh" is selected and fixed.
const QString sentence = QStringLiteral("Fix teh text");
const QString fixedSentence = QStringLiteral("Fix the text");

// Where the panel moves in a drag row, and where none does.
const QPoint dragTravel(60, 40);

QString describe(const QPoint& point)
{
    return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
}

// Where the display server has `panel` now, which the window manager may have moved without Qt
// hearing of it yet.
QString placeOnScreen(const FloatingPanel& panel)
{
    const std::optional<QRect> shown = windowGeometry(QString::number(panel.winId()));
    return shown ? describe(shown->topLeft()) : QStringLiteral("nowhere");
}

// What is under `point` when it lies on a part of `panel` that is no control; else why not.
QString whyNotBackground(FloatingPanel& panel, const QPoint& point)
{
    QWidget* under = QApplication::widgetAt(point);
    if (!under || under->window() != &panel)
        return QStringLiteral("%1 is not on the panel but on %2 (%3)")
            .arg(describe(point),
                under ? QString::fromLatin1(under->metaObject()->className()) : QStringLiteral("nothing"),
                under ? under->window()->accessibleName() : QString());
    if (under->focusPolicy() != Qt::NoFocus)
        return QStringLiteral("%1 is on the control %2").arg(describe(point), under->accessibleName());
    return {};
}

// Once `panel` is shown in place, puts the pointer on the spot `where` gives, presses the left
// button there and lets it go, and waits until `panel` has heard it come up; what went wrong,
// else nothing.
QString clickOnPanel(FloatingPanel& panel, const std::function<QPoint()>& where)
{
    if (const QString notInPlace = waitUntilShownInPlace(panel); !notInPlace.isEmpty())
        return notInPlace;
    const QPoint point = where();
    if (const QString why = whyNotBackground(panel, point); !why.isEmpty())
        return why;
    ButtonWatch watch(panel.windowHandle());
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
        QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
    if (!QTest::qWaitFor([&] { return watch.releases() > 0; }, generousTimeout))
        return QStringLiteral("the panel never heard the button come up after a click at %1").arg(describe(point));
    return {};
}

// Once `panel` is shown in place, presses the left button on the spot `where` gives, drags the
// pointer by `travel` in a few steps as a hand does, lets the button go there, and waits until
// `panel` has moved by `travel`; what went wrong, else nothing.
QString dragPanel(FloatingPanel& panel, const std::function<QPoint()>& where, const QPoint& travel)
{
    if (const QString notInPlace = waitUntilShownInPlace(panel); !notInPlace.isEmpty())
        return notInPlace;
    const QPoint point = where();
    if (const QString why = whyNotBackground(panel, point); !why.isEmpty())
        return why;
    const QPoint start = panel.pos();
    QStringList arguments {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
        QString::number(point.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
    constexpr int steps = 4;
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = point + travel * step / steps;
        arguments << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(at.x())
                  << QString::number(at.y());
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    xdotool(arguments);
    if (!QTest::qWaitFor([&] { return panel.pos() == start + travel; }, generousTimeout))
        return QStringLiteral("a drag by %1 took the panel from %2 to %3 on the screen")
            .arg(describe(travel), describe(start), placeOnScreen(panel));
    return {};
}

// Moves the pointer to a point well away from `panel`, on its screen, and waits until it is
// there; what went wrong, else nothing.
QString parkPointerAwayFrom(const FloatingPanel& panel)
{
    const QRect screen = panel.screen()->geometry();
    const QRect area = panel.geometry();
    const QPoint away(area.center().x() < screen.center().x() ? screen.right() - 10 : screen.left() + 10,
        area.center().y() < screen.center().y() ? screen.bottom() - 10 : screen.top() + 10);
    xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(away.x()), QString::number(away.y())});
    if (!QTest::qWaitFor([&] { return QCursor::pos() == away; }, generousTimeout))
        return QStringLiteral("the pointer never reached %1, away from the panel").arg(describe(away));
    return {};
}

} // namespace

class TestPreviewClicksDesktop : public QObject
{
    Q_OBJECT

private:
    TargetFixScene m_scene;

    // The line written back and recorded by `actionID`, the preview and the palette gone; what
    // the app shows instead, else nothing.
    QString waitForWriteBack(qsizetype recordsBefore, const QString& actionID)
    {
        const bool written = QTest::qWaitFor(
            [&] {
                const QList<FixRecord> records = m_scene.state->history().records();
                return records.size() == recordsBefore + 1 && records.first().replaced
                    && records.first().actionID == actionID && !m_scene.pipeline.panels->isPreviewVisible()
                    && !m_scene.pipeline.panels->isPaletteVisible()
                    && m_scene.target.text(QStringLiteral("line")) == std::optional(fixedSentence);
            },
            generousTimeout);
        return written ? QString() : m_scene.shown();
    }

    // The user selects "teh" in the target and presses `keys`, with the fixes in `mode`; false
    // when the target did not come up so.
    bool selectAndPress(ReplaceMode mode, const QString& keys)
    {
        m_scene.state->prefs().setReplaceMode(mode);
        if (!m_scene.target.setWithFocus(QStringLiteral("line"), sentence, 4, 7))
            return false;
        pressKeys(keys);
        return true;
    }

    PreviewView* preview() const { return m_scene.pipeline.panels->previewPanel()->findChild<PreviewView*>(); }

    // Who has the keyboard, as the server, the window manager and Qt each tell it.
    static QString keyboardOf(FloatingPanel& panel)
    {
        Workspace& workspace = Desktop::system().workspace;
        const std::optional<RunningApplication> front = workspace.frontApplication();
        const QWindow* focusWindow = QGuiApplication::focusWindow();
        const QWidget* focusWidget = panel.focusWidget();
        return QStringLiteral("the server's focus is %1 the panel, the window manager's active window is “%2”, Qt's "
                              "focus window is “%3”, the panel is %4active, its focus widget is %5")
            .arg(workspace.hasKeyboard(panel.winId()) ? QStringLiteral("in") : QStringLiteral("not in"),
                front ? workspace.windowTitle(front->window).value_or(QStringLiteral("(untitled)"))
                      : QStringLiteral("(none)"),
                focusWindow ? focusWindow->title() : QStringLiteral("(none)"),
                panel.isActiveWindow() ? QString() : QStringLiteral("not "),
                focusWidget ? QStringLiteral("%1 “%2”%3")
                                  .arg(QString::fromLatin1(focusWidget->metaObject()->className()),
                                      focusWidget->accessibleName(),
                                      focusWidget->hasFocus() ? QString() : QStringLiteral(" without the focus"))
                            : QStringLiteral("none"));
    }

private slots:
    void initTestCase()
    {
        const QString notStarted = m_scene.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET), QStringLiteral("the"));
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
    }

    // A row that failed half-way leaves no panel or run behind for the next.
    void cleanup()
    {
        m_scene.pipeline.panels->hidePalette();
        if (m_scene.pipeline.coordinator->session())
            m_scene.pipeline.coordinator->closePreview(true);
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_scene.pipeline.coordinator->isReplacing() && !m_scene.state->isWorking(), generousTimeout);
    }

    void cleanupTestCase() { m_scene.pipeline.stop(); }

    // In the preview of a finished fix, the user first clicks (or drags) the panel's background
    // or its title, then clicks Replace or presses Return: the fixed text is written back.
    void theNextClickOrKeyActsInThePreview_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::newRow("a click on the background, then Replace") << "click the background"
                                                                 << "Replace";
        QTest::newRow("a click on the title, then Replace") << "click the title"
                                                            << "Replace";
        QTest::newRow("a click on the background, then Return") << "click the background"
                                                                << "Return";
        QTest::newRow("a drag of the background, then Replace") << "drag the background"
                                                                << "Replace";
    }

    void theNextClickOrKeyActsInThePreview()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        const qsizetype recordsBefore = m_scene.state->history().records().size();
        QVERIFY2(selectAndPress(ReplaceMode::Preview, QStringLiteral("ctrl+alt+g")),
            "the target did not come up with “teh” selected");
        QTRY_VERIFY2_WITH_TIMEOUT(m_scene.pipeline.coordinator->session()
                && m_scene.pipeline.coordinator->session()->phase() == FixSession::Phase::done()
                && m_scene.pipeline.panels->isPreviewVisible(),
            qPrintable(QStringLiteral("the preview of the finished fix never showed: ") + m_scene.shown()),
            generousTimeout);
        FloatingPanel& panel = *m_scene.pipeline.panels->previewPanel();
        QTRY_VERIFY2_WITH_TIMEOUT(panel.isActiveWindow(),
            qPrintable(
                QStringLiteral("the preview never took the keyboard: %1; %2").arg(keyboardOf(panel), m_scene.shown())),
            generousTimeout);
        PreviewView* view = preview();
        QVERIFY(view && view->footer()->prominentButton());
        QCOMPARE(view->footer()->prominentButton()->text(), QStringLiteral("Replace"));

        // The footer's left margin is background; the title is no control either.
        QWidget* footer = view->footer();
        const auto background = [footer] { return footer->mapToGlobal(QPoint(6, footer->height() / 2)); };
        auto* title = view->header()->findChild<ElidedTitle*>(QStringLiteral("title"));
        QVERIFY(title);
        const auto onTitle = [title] { return title->mapToGlobal(title->rect().center()); };
        QString failed;
        if (first == u"click the background")
            failed = clickOnPanel(panel, background);
        else if (first == u"click the title")
            failed = clickOnPanel(panel, onTitle);
        else
            failed = dragPanel(panel, background, dragTravel);
        QVERIFY2(failed.isEmpty(), qPrintable(first + QStringLiteral(": ") + failed));
        // Where the click left the panel, or the drag took it.
        const QPoint expected = panel.pos();

        if (then == u"Replace") {
            AccentButton* replace = view->footer()->prominentButton();
            QVERIFY2(pointAt(replace),
                qPrintable(QStringLiteral("%1, then the pointer on Replace: Replace is not under it; the panel, left "
                                          "at %2, is at %3 on the screen")
                               .arg(first, describe(expected), placeOnScreen(panel))));
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
        } else {
            // Away from the panel, so that only the key can act.
            const QString notParked = parkPointerAwayFrom(panel);
            QVERIFY2(notParked.isEmpty(), qPrintable(notParked));
            pressKeys(QStringLiteral("Return"));
        }
        const QString notWritten = waitForWriteBack(recordsBefore, QStringLiteral("fix"));
        QVERIFY2(notWritten.isEmpty(),
            qPrintable(QStringLiteral(
                "%1, then %2: nothing was written back; %3; the panel, left at %4, is at %5 on the screen")
                           .arg(first, then, notWritten, describe(expected), placeOnScreen(panel))));
        QVERIFY(m_scene.target.waitUntilInFront(generousTimeout));
    }

    // In the palette, opened on a selection, the user first clicks its background, then presses
    // Escape or Return or clicks a row: the palette closes, or runs the row on the selection.
    void theNextClickOrKeyActsInThePalette_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("a click on the background, then Escape") << "Escape";
        QTest::newRow("a click on the background, then Return") << "Return";
        QTest::newRow("a click on the background, then a row") << "a row";
    }

    void theNextClickOrKeyActsInThePalette()
    {
        QFETCH(QString, then);
        const qsizetype recordsBefore = m_scene.state->history().records().size();
        QVERIFY2(selectAndPress(ReplaceMode::Instant, QStringLiteral("ctrl+alt+space")),
            "the target did not come up with “teh” selected");
        QElapsedTimer sincePressed;
        sincePressed.start();
        QTRY_VERIFY2_WITH_TIMEOUT(m_scene.pipeline.panels->isPaletteVisible(),
            qPrintable(QStringLiteral("the palette never showed: ") + m_scene.shown()), generousTimeout);
        const qint64 showedAfter = sincePressed.elapsed();
        PaletteController& palette = *m_scene.pipeline.panels->paletteController();
        FloatingPanel& panel = *palette.panel();
        QTRY_VERIFY2_WITH_TIMEOUT(panel.isActiveWindow() && palette.view() && palette.view()->queryField()->hasFocus(),
            qPrintable(QStringLiteral("the palette, shown %1 ms after the shortcut, never took the keyboard: %2; %3")
                           .arg(showedAfter)
                           .arg(keyboardOf(panel), m_scene.shown())),
            generousTimeout);
        PaletteView& view = *palette.view();
        QVERIFY(view.capture() && view.rowViews().size() > 1);

        // Left of the query field, in the row's margin.
        QLineEdit* query = view.queryField();
        const QString failed
            = clickOnPanel(panel, [query] { return query->mapToGlobal(QPoint(-8, query->height() / 2)); });
        const QPoint start = panel.pos();
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("a click on the background: ") + failed));

        if (then == u"Escape") {
            pressKeys(QStringLiteral("Escape"));
            QTRY_VERIFY2_WITH_TIMEOUT(!m_scene.pipeline.panels->isPaletteVisible(),
                qPrintable(QStringLiteral("a click on the background, then Escape: the palette stayed open; the "
                                          "panel, left at %1, is at %2 on the screen")
                               .arg(describe(start), placeOnScreen(panel))),
                generousTimeout);
            QVERIFY(m_scene.target.waitUntilInFront(generousTimeout));
            QCOMPARE(m_scene.state->history().records().size(), recordsBefore);
            return;
        }
        // Return runs the first row; the second is clicked.
        PaletteRow* row = view.rowViews()[then == u"Return" ? 0 : 1];
        QVERIFY(row->choice().action());
        const QString actionID = row->choice().action()->id;
        if (then == u"Return") {
            const QString notParked = parkPointerAwayFrom(panel);
            QVERIFY2(notParked.isEmpty(), qPrintable(notParked));
            pressKeys(QStringLiteral("Return"));
        } else {
            QVERIFY2(pointAt(row),
                qPrintable(QStringLiteral("a click on the background, then the pointer on the second row: the row "
                                          "is not under it; the panel, left at %1, is at %2 on the screen")
                               .arg(describe(start), placeOnScreen(panel))));
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
        }
        const QString notWritten = waitForWriteBack(recordsBefore, actionID);
        QVERIFY2(notWritten.isEmpty(),
            qPrintable(QStringLiteral("a click on the background, then %1: the row did not run; %2; the panel, left "
                                      "at %3, is at %4 on the screen")
                           .arg(then, notWritten, describe(start), placeOnScreen(panel))));
    }
};

QTEST_MAIN(TestPreviewClicksDesktop)
#include "test_preview_clicks_desktop.moc"
