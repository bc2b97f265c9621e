/*
 * Drives the palette's panel through its controller as a user would, with key presses, clicks and
 * pointer events, and checks what is shown and what reaches the handler. init() builds the
 * settings, the stores and the controller afresh, and showPalette() opens the panel with a handler
 * that records choices in m_chosen. The view exists only once the palette has been shown, so
 * view() and press() come after that. Fakes stand in for the desktop: the tests of held keys
 * decide themselves when the panel gets the keyboard, and detach their local handover before it is
 * destroyed.
 */
#include "core/UserDefaults.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "palette/PaletteController.h"
#include "palette/PaletteFooter.h"
#include "palette/PaletteHeader.h"
#include "palette/PaletteRow.h"
#include "palette/PaletteView.h"
#include "platform/fake/FakeDesktopAppearance.h"
#include "platform/fake/FakeGlobalShortcuts.h"
#include "platform/fake/FakeKeyboardHold.h"
#include "platform/fake/FakeWorkspace.h"
#include "ui/FloatingPanel.h"
#include "ui/KeyboardHandover.h"
#include "ui/Keycaps.h"
#include "ui/Pill.h"
#include "ui/Theme.h"

#include "palette/PaletteFixtures.h"
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <QTest>
#include <QTextDocument>

using namespace scrivlet;

namespace {

TextCapture capture(const QString& text, const QString& appName = QStringLiteral("Mail"), bool wholeField = false)
{
    TextCapture made;
    made.text = text;
    made.appName = appName;
    made.wholeField = wholeField;
    return made;
}

// What a tooltip shows once Qt has read it.
QString shownToolTip(const QString& toolTip)
{
    // Qt decides by the look of the text whether a tooltip is rich text. Following the same rule
    // lets a test compare what the user reads, whether the tooltip was set as plain text or as
    // escaped HTML.
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

struct Chosen
{
    PaletteChoice choice;
    std::optional<TextCapture> capture;
};

// The desktop's side of the palette taking the keyboard, made up: the test types into the hold
// and says when the display server gives the panel the keyboard.
struct MadeUpKeyboard
{
    FakeKeyboardHold hold;
    FakeWorkspace workspace;
    FakeGlobalShortcuts shortcuts;
    // Built from the three fakes, so it must stay declared after them: members are initialised in
    // the order of declaration and destroyed in reverse.
    KeyboardHandover handover {hold, workspace, shortcuts};

    // The window manager gives `window` the keyboard: the server says so, then Qt activates it.
    void giveKeyboardTo(QWidget* window)
    {
        hold.focus(window->winId());
        window->activateWindow();
    }
};

} // namespace

Q_DECLARE_METATYPE(scrivlet::HeldKey)

class TestPaletteView : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<ActionStore> m_actions;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<PaletteController> m_controller;
    // The controller asks for this through a callback instead of getting a value at construction,
    // so a test may set it after init() and see it at the next show.
    std::optional<EngineDescription> m_engine;
    QList<Chosen> m_chosen;
    int m_beeps = 0;

    // Opens or reopens the palette and waits until its window is exposed, which doesn't yet mean
    // that it has the keyboard. The choices from repeated calls pile up in m_chosen until the next
    // init().
    void showPalette(const std::optional<TextCapture>& captured, bool suggestsPrompt = false,
        const std::optional<CaptureRefusal>& refusal = std::nullopt)
    {
        m_controller->show(captured, refusal, suggestsPrompt,
            [this](const PaletteChoice& choice, const std::optional<TextCapture>& with) {
                m_chosen.append({choice, with});
            });
        QVERIFY(m_controller->view());
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
    }

    PaletteView& view() { return *m_controller->view(); }
    // Keys go to the query field, which keeps the focus while they move the highlight, run a row
    // or close the palette.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view().queryField(), key, modifiers);
    }

private slots:
    void initTestCase() { Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>()); }

    void init()
    {
        // The stores are built from the settings object and the controller from both stores, so
        // this order is fixed and cleanup() goes through it backwards.
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("defaults.json")));
        m_actions = std::make_unique<ActionStore>(*m_defaults);
        // Tests that count rows or name an index rely on these three actions and their order.
        m_actions->setActions({paletteAction(QStringLiteral("shorter"), QStringLiteral("Make shorter")),
            paletteAction(QStringLiteral("shorten"), QStringLiteral("Shorten")),
            paletteAction(QStringLiteral("prompt"), QStringLiteral("Improve prompt"))});
        m_preferences = std::make_unique<Preferences>(*m_defaults);
        m_engine.reset();
        m_controller = std::make_unique<PaletteController>(*m_actions, *m_preferences, [this] { return m_engine; });
        m_controller->setBeep([this] { ++m_beeps; });
        m_chosen.clear();
        m_beeps = 0;
    }

    void cleanup()
    {
        m_controller.reset();
        m_preferences.reset();
        m_actions.reset();
        m_defaults.reset();
        // Removed only once the settings object is gone. The folder is shared by the tests, so a
        // file left behind could carry a change such as the cleared palette shortcut into the next
        // one.
        QFile::remove(m_folder.filePath(QStringLiteral("defaults.json")));
    }

    void panelIsMadeOnceAndFocusesTheQuery()
    {
        QVERIFY(!m_controller->panel());
        showPalette(capture(QStringLiteral("Hello")));
        FloatingPanel* panel = m_controller->panel();
        QVERIFY(panel->isFocusable());
        QCOMPARE(panel->accessibleName(), QStringLiteral("Scrivlet quick actions"));
        QTRY_VERIFY(view().queryField()->hasFocus());

        QTest::keyClicks(view().queryField(), QStringLiteral("sh"));
        m_controller->hide();
        QVERIFY(!panel->isVisible());
        // Showing again must reuse the panel, but start with an empty query and the first row,
        // without the sh typed before.
        showPalette(capture(QStringLiteral("Hello")));
        QCOMPARE(m_controller->panel(), panel);
        QCOMPARE(view().query(), QString());
        QCOMPARE(view().selection(), 0);
    }

    // The keys typed between the shortcut and the palette's arrival were held back: once the
    // palette has the keyboard they reach the query in order, and the hold ends.
    void keysHeldSinceTheShortcutReachTheQuery_data()
    {
        QTest::addColumn<QList<HeldKey>>("typed");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("visible");
        // Qt's key codes for Latin letters equal their capitals, so 's' becomes Qt::Key_S while
        // the text stays s.
        const auto letter = [](char character) {
            return HeldKey {QChar::toUpper(char32_t(character)), Qt::NoModifier, QString(QChar(character))};
        };
        QTest::newRow("letters") << QList<HeldKey> {letter('s'), letter('h')} << QStringLiteral("sh") << true;
        // Replaying S, x, Backspace and h in turn gives Sh, which works only if keys without text
        // are replayed too.
        QTest::newRow("a capital and a mistake taken back")
            << QList<HeldKey> {{Qt::Key_S, Qt::ShiftModifier, QStringLiteral("S")}, letter('x'),
                   {Qt::Key_Backspace, Qt::NoModifier, QString()}, letter('h')}
            << QStringLiteral("Sh") << true;
        // Escape is replayed like the rest: s has reached the query by then, and the palette
        // closes.
        QTest::newRow("escape closes") << QList<HeldKey> {letter('s'), {Qt::Key_Escape, Qt::NoModifier, QString()}}
                                       << QStringLiteral("s") << false;
    }

    void keysHeldSinceTheShortcutReachTheQuery()
    {
        QFETCH(QList<HeldKey>, typed);
        QFETCH(QString, query);
        QFETCH(bool, visible);
        MadeUpKeyboard keyboard;
        m_controller->setKeyboardHandover(&keyboard.handover);
        QVERIFY(keyboard.hold.hold());
        for (const HeldKey& key : typed)
            keyboard.hold.type(key);
        m_controller->show(capture(QStringLiteral("Hello")), std::nullopt, false, {});
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
        // On screen, but without the keyboard yet: the keys wait.
        QVERIFY(keyboard.hold.isHeld());
        QCOMPARE(view().query(), QString());

        keyboard.giveKeyboardTo(m_controller->panel());
        // Activation comes through the event loop, so this waits. The query is read only after the
        // hold has ended.
        QTRY_VERIFY(!keyboard.hold.isHeld());
        // The server's word and Qt's activation both arrive for one handover, yet the keyboard
        // must be released just once.
        QCOMPARE(keyboard.hold.releases, 1);
        QCOMPARE(view().query(), query);
        QCOMPARE(m_controller->panel()->isVisible(), visible);
        QVERIFY(keyboard.hold.takeHeldKeys().isEmpty());
        // The handover is a local of this test, while the controller lives until cleanup() and
        // must not be left pointing to it.
        m_controller->setKeyboardHandover(nullptr);
    }

    // A palette hidden before it had the keyboard gives it back; its kept keys go nowhere.
    void aPaletteHiddenFirstEndsTheHold()
    {
        MadeUpKeyboard keyboard;
        m_controller->setKeyboardHandover(&keyboard.handover);
        QVERIFY(keyboard.hold.hold());
        keyboard.hold.type({Qt::Key_S, Qt::NoModifier, QStringLiteral("s")});
        showPalette(capture(QStringLiteral("Hello")));
        m_controller->hide();
        QVERIFY(!keyboard.hold.isHeld());
        QVERIFY(keyboard.hold.takeHeldKeys().isEmpty());
        m_controller->setKeyboardHandover(nullptr);
    }

    // A palette shown again right after it was hidden can stay Qt's focus window in between and
    // hear of no activation: the display server's word that the panel has the keyboard is enough,
    // and another window of ours taking it is not, nor Qt's taking the panel for active.
    void keysHeldGoToThePanelOnceTheServerGivesItTheKeyboard()
    {
        MadeUpKeyboard keyboard;
        m_controller->setKeyboardHandover(&keyboard.handover);
        showPalette(capture(QStringLiteral("Hello")));
        // The panel is made active before the hold starts, so no new activation is due that could
        // end it. What remains is the server's report.
        m_controller->panel()->activateWindow();
        QTRY_VERIFY(m_controller->panel()->isActiveWindow());
        QVERIFY(keyboard.hold.hold());
        keyboard.hold.type({Qt::Key_S, Qt::NoModifier, QStringLiteral("s")});
        keyboard.hold.type({Qt::Key_H, Qt::NoModifier, QStringLiteral("h")});

        QWidget other;
        other.show();
        keyboard.hold.focus(other.winId());
        QVERIFY(keyboard.hold.isHeld());
        QCOMPARE(view().query(), QString());

        keyboard.hold.focus(m_controller->panel()->winId());
        // Checked without waiting: the report itself ends the hold and passes the keys on, with no
        // turn of the event loop.
        QVERIFY(!keyboard.hold.isHeld());
        QCOMPARE(view().query(), QStringLiteral("sh"));
        m_controller->setKeyboardHandover(nullptr);
    }

    void arrowsAndTabWrapAround()
    {
        showPalette(capture(QStringLiteral("Hello")));
        QTRY_VERIFY(view().queryField()->hasFocus());
        QCOMPARE(view().rows().size(), 3);
        press(Qt::Key_Up);
        QCOMPARE(view().selection(), 2);
        QVERIFY(view().rowViews()[2]->isHighlighted());
        press(Qt::Key_Down);
        QCOMPARE(view().selection(), 0);
        press(Qt::Key_Tab);
        QCOMPARE(view().selection(), 1);
        // Tab stays in the field.
        QVERIFY(view().queryField()->hasFocus());
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(view().selection(), 0);
        QVERIFY(view().queryField()->hasFocus());

        // A keystroke brings the highlight back to the first row.
        press(Qt::Key_Up);
        QCOMPARE(view().selection(), 2);
        QTest::keyClicks(view().queryField(), QStringLiteral("o"));
        QCOMPARE(view().selection(), 0);
    }

    void returnHandsTheRowOnAndHides()
    {
        const TextCapture captured = capture(QStringLiteral("Hello there"));
        showPalette(captured);
        QTest::keyClicks(view().queryField(), QStringLiteral("sh"));
        // For sh the rows are Shorten, Make shorter and the request, so one Down lands on Make
        // shorter, although it comes first in the stored list.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QVERIFY(!m_controller->panel()->isVisible());
        QCOMPARE(m_chosen.size(), 1);
        QCOMPARE(m_chosen[0].choice.kind(), PaletteChoice::Kind::Action);
        QCOMPARE(m_chosen[0].choice.action()->name, QStringLiteral("Make shorter"));
        QCOMPARE(m_chosen[0].capture, std::optional(captured));
    }

    void clickRunsTheRow()
    {
        showPalette(capture(QStringLiteral("Hello")));
        QTest::keyClicks(view().queryField(), QStringLiteral("write a haiku"));
        PaletteRow* request = view().rowViews().constLast();
        QTest::mouseClick(request, Qt::LeftButton);
        QCOMPARE(m_chosen.size(), 1);
        QCOMPARE(m_chosen[0].choice, PaletteChoice::makeCustom(QStringLiteral("write a haiku")));
    }

    // A row that appears under a pointer resting where it was when the palette opened is not
    // chosen; the first real move picks the row under it.
    void onlyAMovedPointerPicksARow()
    {
        showPalette(capture(QStringLiteral("Hello")));
        PaletteRow* third = view().rowViews()[2];
        // Stands for where the pointer was when the palette opened. An event with this global
        // position doesn't count as a move, whichever row lies under it.
        const QPointF resting = QCursor::pos();
        QEnterEvent enterWhereItRests(third->mapFromGlobal(resting), third->mapFromGlobal(resting), resting);
        QApplication::sendEvent(third, &enterWhereItRests);
        QCOMPARE(view().selection(), 0);

        const PaletteChoice first = view().rowViews()[0]->choice();
        press(Qt::Key_Return);
        QCOMPARE(m_chosen.size(), 1);
        QCOMPARE(m_chosen[0].choice, first);

        showPalette(capture(QStringLiteral("Hello")));
        PaletteRow* second = view().rowViews()[1];
        // Seven pixels from the resting place is a real move, so it selects row 1 at once.
        const QPointF moved = resting + QPointF(0, 7);
        QMouseEvent move(
            QEvent::MouseMove, second->mapFromGlobal(moved), moved, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(second, &move);
        QCOMPARE(view().selection(), 1);
        // Once it has moved, entering a row picks it too.
        PaletteRow* newThird = view().rowViews()[2];
        // This event has the old resting position again. It counts now because the palette
        // remembers that the pointer has moved, instead of comparing positions afresh.
        QEnterEvent enterThird(newThird->mapFromGlobal(resting), newThird->mapFromGlobal(resting), resting);
        QApplication::sendEvent(newThird, &enterThird);
        QCOMPARE(view().selection(), 2);
    }

    // A selection that could not be read for a reason of its own: the header says that reason,
    // not that nothing is selected, and the rows stay as without a capture.
    void aRefusedCaptureIsExplainedInTheHeader()
    {
        const QString reason = QStringLiteral("The app holding your clipboard didn’t answer in time.");
        showPalette(std::nullopt, false, CaptureRefusal {QStringLiteral("doc.on.clipboard.fill"), reason});
        QCOMPARE(view().header()->symbol(), QStringLiteral("doc.on.clipboard.fill"));
        QCOMPARE(view().header()->lead(), reason);
        QCOMPARE(view().header()->accessibleName(), reason);
        QVERIFY(view().header()->snippet().isEmpty());
        QVERIFY(!view().isListEnabled());
        press(Qt::Key_Return);
        QCOMPARE(m_beeps, 1);
        QVERIFY(m_chosen.isEmpty());
    }

    void withoutCaptureOnlyRememberRuns()
    {
        showPalette(std::nullopt);
        QCOMPARE(view().header()->symbol(), QStringLiteral("text.cursor"));
        QCOMPARE(view().header()->lead(),
            QStringLiteral("Nothing selected. Select some text first, then open quick actions again."));
        QVERIFY(!view().isListEnabled());
        QVERIFY(!view().list()->isEnabled());

        // Return on a dimmed list beeps and leaves the palette open, so the user can still type a
        // remember command.
        press(Qt::Key_Return);
        QCOMPARE(m_beeps, 1);
        QVERIFY(m_chosen.isEmpty());
        QVERIFY(m_controller->panel()->isVisible());
        // The dimmed list ignores clicks.
        QTest::mouseClick(view().rowViews()[1], Qt::LeftButton);
        // Still 1: a click on a dimmed row is silent and doesn't move the highlight.
        QCOMPARE(m_beeps, 1);
        QCOMPARE(view().selection(), 0);

        // A remember command brings its own text and needs no capture, so the list is enabled
        // again and the handler gets nullopt as the capture.
        QTest::keyClicks(view().queryField(), QStringLiteral("remember that I like tea"));
        QVERIFY(view().list()->isEnabled());
        QCOMPARE(view().rowViews().size(), 1);
        QCOMPARE(view().rowViews()[0]->kindLabel().isEmpty(), false);
        press(Qt::Key_Return);
        QCOMPARE(m_beeps, 1);
        QCOMPARE(m_chosen.size(), 1);
        QCOMPARE(m_chosen[0].choice, PaletteChoice::makeRemember(QStringLiteral("I like tea")));
        QCOMPARE(m_chosen[0].capture, std::nullopt);
    }

    void returnWithoutRowsDoesNothing()
    {
        // With no actions and an empty query there isn't even a request row, so the list is empty.
        m_actions->setActions({});
        showPalette(capture(QStringLiteral("Hello")));
        QVERIFY(view().rows().isEmpty());
        press(Qt::Key_Return);
        press(Qt::Key_Down);
        // Down has no row to go to, and wrapping round a count of 0 must leave the selection at 0.
        QCOMPARE(view().selection(), 0);
        QVERIFY(m_chosen.isEmpty());
        // No beep here, unlike Return without a capture: the list isn't dimmed, just empty.
        QCOMPARE(m_beeps, 0);
        QCOMPARE(view().list()->height(), 12);
    }

    void escapeAndLosingTheKeyboardHide()
    {
        showPalette(capture(QStringLiteral("Hello")));
        press(Qt::Key_Escape);
        QVERIFY(!m_controller->panel()->isVisible());

        showPalette(capture(QStringLiteral("Hello")));
        // Sent straight to the panel, so the test doesn't depend on a window manager moving the
        // focus.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(m_controller->panel(), &deactivate);
        QVERIFY(!m_controller->panel()->isVisible());
        QVERIFY(m_chosen.isEmpty());
    }

    void headerNamesTheCapture_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeField");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("snippet");
        const QString seventy = QStringLiteral("x").repeated(70);
        QTest::newRow("70 characters stay whole")
            << seventy << false << "Selected in Mail:" << QStringLiteral("“") + seventy + QStringLiteral("”");
        // 71 characters keep 68 and an ellipsis. The quotation marks are added after the cut and
        // don't count towards the limit.
        QTest::newRow("71 are cut") << seventy + QStringLiteral("y") << false << "Selected in Mail:"
                                    << QStringLiteral("“") + QStringLiteral("x").repeated(68) + QStringLiteral("…”");
        QTest::newRow("whole field") << "line one\nline two" << true << "Whole field in Mail:"
                                     << "“line one line two”";
    }

    void headerNamesTheCapture()
    {
        QFETCH(QString, text);
        QFETCH(bool, wholeField);
        QFETCH(QString, lead);
        QFETCH(QString, snippet);
        showPalette(capture(text, QStringLiteral("Mail"), wholeField));
        QCOMPARE(view().header()->symbol(), QStringLiteral("text.quote"));
        QCOMPARE(view().header()->lead(), lead);
        QCOMPARE(view().header()->snippet(), snippet);
    }

    void outsideTextStaysPlain()
    {
        // The text looks like HTML and holds an entity. It comes from another app, so it must be
        // shown letter for letter: the tags stay visible and the entity doesn't turn into an
        // ampersand.
        const QString markup = QStringLiteral("<b>bold</b> &amp; <img src=x>");
        showPalette(capture(markup, QStringLiteral("<i>App</i>")));
        QCOMPARE(view().header()->lead(), QStringLiteral("Selected in <i>App</i>:"));
        // Reading the tooltip back as Qt would shows whether it was escaped: otherwise the tags
        // would vanish from the result.
        QCOMPARE(shownToolTip(view().header()->toolTip()),
            QStringLiteral("Selected in <i>App</i>: “") + markup + QStringLiteral("”"));

        QTest::keyClicks(view().queryField(), QStringLiteral("remember ") + markup);
        PaletteRow* row = view().rowViews().constFirst();
        QCOMPARE(row->titleText(), QStringLiteral("“") + markup + QStringLiteral("”"));
        QCOMPARE(shownToolTip(row->toolTip()), QStringLiteral("Remember: “") + markup + QStringLiteral("”"));
    }

    void listHeightFollowsTheRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        // The expected heights follow 12 plus 38 per row, up to seven rows: 12 + 3 * 38 = 126 and
        // 12 + 7 * 38 = 278. Eight rows would need 316, but the list stays at 278 and scrolls.
        QTest::newRow("none") << 0 << 12;
        QTest::newRow("three") << 3 << 126;
        QTest::newRow("seven fit exactly") << 7 << 278;
        QTest::newRow("eight scroll") << 8 << 278;
    }

    void listHeightFollowsTheRows()
    {
        QFETCH(int, rows);
        QFETCH(int, height);
        QCOMPARE(PaletteView::listHeight(rows), height);
    }

    void longListScrollsToTheHighlight()
    {
        QList<WritingAction> many;
        for (int index = 0; index < 10; ++index)
            many.append(paletteAction(QString::number(index), QStringLiteral("Action %1").arg(index)));
        m_actions->setActions(many);
        showPalette(capture(QStringLiteral("Hello")));
        QCOMPARE(view().list()->height(), 278);
        QCOMPARE(view().list()->verticalScrollBar()->value(), 0);
        // Up wraps from row 0 to row 9, which lies below the seven that fit, so the list has to
        // scroll. Down wraps back and must return to the very top.
        press(Qt::Key_Up);
        QCOMPARE(view().selection(), 9);
        QVERIFY(view().list()->verticalScrollBar()->value() > 0);
        press(Qt::Key_Down);
        QCOMPARE(view().list()->verticalScrollBar()->value(), 0);
    }

    void badgeOnlyForAnEmptyQueryInAnAIChat()
    {
        showPalette(capture(QStringLiteral("Hello")), true);
        // The prompt action is third in the stored list and comes first only because the palette
        // was opened with the flag.
        QCOMPARE(view().rowViews()[0]->choice().action()->id, QStringLiteral("prompt"));
        QVERIFY(view().rowViews()[0]->showsBadge());
        // A single space leaves the rows unfiltered but makes the query non-empty, and that alone
        // removes the badge.
        QTest::keyClick(view().queryField(), Qt::Key_Space);
        for (PaletteRow* row : view().rowViews())
            QVERIFY(!row->showsBadge());
    }

    void shortcutCapsAndEnginePill()
    {
        showPalette(capture(QStringLiteral("Hello")));
        // These caps come from the default shortcut, since init() starts without stored settings.
        // With no engine described there is no pill.
        auto* caps = qobject_cast<Keycaps*>(view().shortcutCaps());
        QVERIFY(caps);
        QCOMPARE(caps->keys(), QStringList({"Ctrl", "Alt", "Space"}));
        QVERIFY(!view().footer()->enginePill());
        QCOMPARE(view().footer()->rememberHint()->toolTip(),
            QStringLiteral("Type “remember” and a sentence to save it to your memory"));

        // Shortcut and engine are read anew on show(), so changing them and opening again is
        // enough to update caps and pill.
        m_preferences->setPaletteShortcut(std::nullopt);
        EngineDescription engine;
        engine.shortName = QStringLiteral("Qwen3 1.7B");
        engine.place = QStringLiteral("On this computer");
        engine.kind = EngineDescription::Kind::Local;
        m_engine = engine;
        showPalette(capture(QStringLiteral("Hello")));
        QVERIFY(!view().shortcutCaps());
        QVERIFY(view().footer()->enginePill());
        QCOMPARE(view().footer()->enginePill()->text(), QStringLiteral("Qwen3 1.7B · On this computer"));
        QCOMPARE(view().footer()->enginePill()->style(), PillStyle::Green);

        engine.kind = EngineDescription::Kind::Cloud;
        m_engine = engine;
        showPalette(capture(QStringLiteral("Hello")));
        QCOMPARE(view().footer()->enginePill()->style(), PillStyle::Accent);
    }

    void showingFromTheHandlerWaitsForTheNextTurn()
    {
        m_controller->show(capture(QStringLiteral("Hello")), std::nullopt, false,
            [this](const PaletteChoice&, const std::optional<TextCapture>&) {
                // This runs inside the handling of Return. The new palette must not appear until
                // that has ended: press() returns with the panel hidden, and the event loop then
                // brings it up with the new capture.
                m_controller->show(capture(QStringLiteral("Again")), std::nullopt, false, {});
            });
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
        press(Qt::Key_Return);
        QVERIFY(!m_controller->panel()->isVisible());
        QTRY_VERIFY(m_controller->panel()->isVisible());
        QCOMPARE(view().header()->snippet(), QStringLiteral("“Again”"));
    }
};

QTEST_MAIN(TestPaletteView)
#include "test_palette_view.moc"
