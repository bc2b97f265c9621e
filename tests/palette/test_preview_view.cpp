/*
 * Drives the preview view with keys, clicks and changes to its session, then checks the words,
 * sizes and focus it shows and the commands it calls. The Preview fixture joins a session, an
 * action store, a recorder of commands and a clock that stands still. Changes to the session or
 * the store reach the view, while keys and clicks come out as entries in the recorder. Commands
 * arrive a turn of the event loop later and streamed text on the next frame, so the tests wait
 * before they compare. Tests that press keys must show the window first, since keys go to the
 * focused widget.
 */
#include "core/UserDefaults.h"
#include "model/ActionStore.h"
#include "model/ReplyCleanup.h"
#include "palette/MeasuredScroll.h"
#include "palette/MemoryBadge.h"
#include "palette/OwnWordsField.h"
#include "palette/PreviewChip.h"
#include "palette/PreviewContent.h"
#include "palette/PreviewFollowUp.h"
#include "palette/PreviewFooter.h"
#include "palette/PreviewHeader.h"
#include "palette/PreviewTexts.h"
#include "palette/PreviewView.h"
#include "palette/StreamingText.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDesktopAppearance.h"
#include "support/PreviewFixtures.h"
#include "support/SettingsFiles.h"
#include "ui/AccentButton.h"
#include "ui/DiffText.h"
#include "ui/ElidedTitle.h"
#include "ui/FloatingPanel.h"
#include "ui/FocusRing.h"
#include "ui/KeyboardReach.h"
#include "ui/Pill.h"
#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QTextDocument>
#include <QTimeZone>

#include <algorithm>

using namespace scrivlet;
using testing::finish;
using testing::previewSession;
using testing::terminalSession;

Q_DECLARE_METATYPE(std::optional<FixSession::Recovery>)

namespace {

// The fake clock begins here and tests move it by offsets from this moment, so elapsed times come
// out the same whatever the machine's time and zone.
const QDateTime start(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());

// What a tooltip shows: set through Qt's plain-text conversion, read back as a person sees it.
QString shownToolTip(const QWidget* widget)
{
    // Reading the tooltip as HTML and back as plain text turns escaped markup into the characters
    // a person sees. Markup set without escaping would be taken as formatting and disappear, and
    // the comparison would fail.
    QTextDocument document;
    document.setHtml(widget->toolTip());
    // A long tooltip sits in a one-cell table, whose frame reads as a line break before and after.
    QString text = document.toPlainText();
    // One line break goes from each end, and only when both ends have one. Breaks inside the text
    // stay, such as those between the memories in the badge's tooltip.
    if (text.startsWith(u'\n') && text.endsWith(u'\n'))
        text = text.mid(1, text.size() - 2);
    return text;
}

// Keeps the order of the buttons, so comparing with a list also checks which one comes first.
QStringList texts(const QList<AccentButton*>& buttons)
{
    QStringList result;
    for (const AccentButton* button : buttons)
        result << button->text();
    return result;
}

// Starts from a built-in action so that the fields not set here hold usable values, then gives the
// copy an identity of its own. The number keeps ids and names apart: 3 gives the id "own-3" and
// the name "Own 3". The shortcut is cleared so that copies do not all carry the same one.
WritingAction ownAction(int number)
{
    WritingAction action = *WritingAction::builtIn(QStringLiteral("clearer"));
    action.id = QStringLiteral("own-%1").arg(number);
    action.name = QStringLiteral("Own %1").arg(number);
    action.isBuiltIn = false;
    action.shortcut = std::nullopt;
    return action;
}

MemoryItem memory(const QString& text)
{
    MemoryItem item;
    // A fresh id for each item keeps two memories with the same text distinct.
    item.id = QUuid::createUuid();
    item.text = text;
    item.created = start;
    return item;
}

// Notes each height a window takes, as the program goes from event to event: a window system
// may tell of two quick resizes as one.
class HeightWatch : public QObject
{
public:
    explicit HeightWatch(QWidget& window)
        : m_window(window)
        , m_last(window.height())
    {
        // On the application the filter runs ahead of the delivery of events to other objects too,
        // so a new height is seen at the next event of whatever kind, with no need for a resize
        // event to the window itself.
        qApp->installEventFilter(this);
    }
    ~HeightWatch() override { qApp->removeEventFilter(this); }

    QList<int> heights() const { return m_heights; }

    bool eventFilter(QObject*, QEvent*) override
    {
        // Only a change is noted, and the height at the start is not in the list: a window that
        // begins at 100 and goes through 150, 150 and 180 gives 150 and 180.
        if (m_window.height() != m_last) {
            m_last = m_window.height();
            m_heights.append(m_last);
        }
        // False lets the event go on to its receiver. True would swallow it, and the program under
        // test would stop getting events.
        return false;
    }

private:
    // Held by reference and read at events, so the window must outlive the watch. Declaring the
    // watch after the window in the same scope ensures that.
    QWidget& m_window;
    int m_last;
    QList<int> m_heights;
};

// One preview with its collaborators: an action store on a fresh settings file, recording
// commands and a clock that stands still.
class Preview
{
public:
    explicit Preview(std::shared_ptr<FixSession> session, QList<WritingAction> actions = {})
        : session(std::move(session))
    {
        // An empty list leaves the store as it starts on a fresh file. Given actions go in before
        // the view is made, so its first chips already come from them.
        if (!actions.isEmpty())
            store.setActions(actions);
        // The parameter of the same name was moved from above and is empty by now, so the member
        // has to be named through this.
        view = new PreviewView(this->session, commands, store, clock);
        window.reset(view);
    }

    // Hosted in a floating panel, as the coordinator shows it.
    FloatingPanel& hostInPanel()
    {
        auto* host = new FloatingPanel(true);
        // The view is released and not reset, because reset alone would delete the view that
        // becomes the panel's content two lines further on. From here the window pointer owns the
        // panel, and the view pointer stays usable inside it.
        window.release();
        window.reset(host);
        host->setContent(view);
        return *host;
    }

    // Shown and active, so that its keys reach it.
    bool show()
    {
        // Whether the view was hosted decides how it is shown, so hostInPanel has to be called
        // before this. A panel is raised and given the keyboard through its own methods, a bare
        // view as an ordinary window.
        if (auto* panel = qobject_cast<FloatingPanel*>(window.get())) {
            panel->orderFront();
            panel->makeKey();
        } else {
            window->show();
            window->activateWindow();
        }
        // False when the window does not become active in time, so tests that press keys check the
        // result before they go on.
        return QTest::qWaitForWindowActive(window.get());
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key goes where a typed one would, to the widget with the focus. When nothing has the
        // focus, the window itself gets it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
    }

    // The calls made once the event loop has turned (the view calls on the next turn).
    QStringList callsAfterTurn()
    {
        // A fixed wait and not a wait for a call, because several tests check that no call came.
        // The recorder is not emptied between calls of this method, so a later comparison lists
        // the earlier calls as well: first "retry", then "retry" and "replace".
        QTest::qWait(20);
        return commands.calls;
    }

    // The order of these members matters. The defaults are built from the files and the store from
    // the defaults, and the view refers to the store, the commands and the clock. Members are
    // destroyed in reverse, so the window and its view go while those still exist.
    testing::SettingsFiles files;
    UserDefaults defaults {files.freshPath()};
    ActionStore store {defaults};
    testing::RecordingPreviewCommands commands;
    FakeClock clock {start};
    std::shared_ptr<FixSession> session;
    // The view, or the panel that hosts it.
    std::unique_ptr<QWidget> window;
    // Not owned here: the window pointer owns the view, directly or through the panel, and deletes
    // it.
    PreviewView* view;
};

} // namespace

class TestPreviewView : public QObject
{
    Q_OBJECT

private slots:
    // The theme is shared by the whole program, so one fake appearance set before the first test
    // serves all of them, and must be in place before a view is made.
    void initTestCase() { Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>()); }

    void workingTimerShowsTheTimeSinceTheViewWasMade_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("status");
        QTest::newRow("9.94 s") << 9940 << QStringLiteral("Working… 9.9 s");
        QTest::newRow("9.96 s") << 9960 << QStringLiteral("Working… 10.0 s");
        QTest::newRow("10.0 s") << 10000 << QStringLiteral("Working… 10 s");
        // A clock that goes back by five seconds would give a negative time, and the view shows
        // zero instead.
        QTest::newRow("clock set back") << -5000 << QStringLiteral("Working… 0.0 s");
    }

    void workingTimerShowsTheTimeSinceTheViewWasMade()
    {
        QFETCH(int, milliseconds);
        QFETCH(QString, status);
        Preview preview(previewSession(QStringLiteral("fix")));
        // The view takes its starting time from the clock when it is made, so no time has passed
        // yet although real time goes on.
        QCOMPARE(preview.view->statusText(), QStringLiteral("Working… 0.0 s"));
        preview.clock.set(start.addMSecs(milliseconds));
        // The view works out its status from the clock at the moment it is asked, so no wait is
        // needed here.
        QCOMPARE(preview.view->statusText(), status);
        // The footer follows on the next tick.
        QTRY_COMPARE_WITH_TIMEOUT(preview.view->footer()->statusText(), status, 1000);
    }

    void finishedRunShowsItsOwnDuration()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        preview.clock.set(start.addSecs(30));
        // The duration given with the result wins over the view's clock: 30 seconds have passed
        // since the view was made, yet the status reads 2.3 s, from 2.34. The reply equals the
        // original text, hence "No changes".
        finish(*preview.session, QStringLiteral("Teh cat sat."), 2.34);
        QCOMPARE(preview.view->footer()->statusText(), QStringLiteral("No changes · 2.3 s"));
    }

    void footerButtonsFollowThePhase_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("prominent");
        QTest::addColumn<QString>("status");
        QTest::newRow("working") << "working" << QStringList {"Stop"} << QString() << "Working… 0.0 s";
        // "Teh" became "The" and the other words are the same, which counts as one fix.
        QTest::newRow("done with changes") << "changed" << QStringList {"Copy", "Replace"} << "Replace"
                                           << "1 fix · 1.2 s";
        // With nothing changed there is nothing to write back, so Done stands in the place of
        // Replace.
        QTest::newRow("done unchanged") << "unchanged" << QStringList {"Copy", "Done"} << "Done"
                                        << "No changes · 1.2 s";
        QTest::newRow("done in a terminal") << "terminal" << QStringList {"Copy"} << "Copy"
                                            << "Terminals get no keys from Scrivlet: copy the result";
        // The write-back refused before Replace: the words say why, on up to three lines.
        QTest::newRow("done, the selection changed before Replace")
            << "refused" << QStringList {"Copy", "Replace"} << "Replace"
            << "Your selection changed, so nothing was replaced";
        // In the "refused" rows the status column has two uses: the test hands it to the session
        // as the refusal, then expects the footer to show the same words.
        QTest::newRow("done, the app's cursor away from the selection")
            << "refused" << QStringList {"Copy", "Replace"} << "Replace"
            << "The cursor in LibreOffice Writer is away from your selection, so nothing was replaced";
        QTest::newRow("done, the app too busy to answer")
            << "refused" << QStringList {"Copy", "Replace"} << "Replace"
            << "LibreOffice Writer didn’t answer in time, so nothing was replaced";
        QTest::newRow("done, a key held down") << "refused" << QStringList {"Copy", "Replace"} << "Replace"
                                               << "A key was held down, so nothing was replaced";
        QTest::newRow("failed: retry") << "retry" << QStringList {"Try Again"} << "Try Again"
                                       << "Didn’t finish";
        QTest::newRow("failed: models") << "models" << QStringList {"Open Models"} << "Open Models"
                                        << "Didn’t finish";
        QTest::newRow("failed: providers") << "providers" << QStringList {"Open Providers"} << "Open Providers"
                                           << "Didn’t finish";
        QTest::newRow("failed: accessibility") << "accessibility" << QStringList {"Allow Access"} << "Allow Access"
                                               << "Didn’t finish";
        // A failure that offers no recovery has no button for its phase, so there is no prominent
        // one either, and the test reads that as an empty name. Try again is still there, as it is
        // in the other rows.
        QTest::newRow("failed without a recovery") << "none" << QStringList {} << QString() << "Didn’t finish";
    }

    void footerButtonsFollowThePhase()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, buttons);
        QFETCH(QString, prominent);
        QFETCH(QString, status);
        // The terminal is a property of the session from the beginning, so it needs a session of
        // its own. The other states are reached by what happens to an ordinary session further
        // down.
        Preview preview(state == QLatin1String("terminal") ? terminalSession() : previewSession(QStringLiteral("fix")));
        // A state that is a key of this table becomes a failure with that recovery. "working"
        // matches no branch below and leaves the session as it was made.
        const QHash<QString, FixSession::Recovery> recoveries {
            {"retry", FixSession::Recovery::Retry},
            {"models", FixSession::Recovery::OpenModels},
            {"providers", FixSession::Recovery::OpenProviders},
            {"accessibility", FixSession::Recovery::OpenAccessibility},
        };
        // On the screen from the start, as in use: the panel follows what the run comes to.
        preview.hostInPanel();
        QVERIFY(preview.show());
        if (state == QLatin1String("changed") || state == QLatin1String("terminal"))
            finish(*preview.session, QStringLiteral("The cat sat."));
        else if (state == QLatin1String("refused")) {
            // Refused on Replace, the result long on the screen: only the words change.
            finish(*preview.session, QStringLiteral("The cat sat."));
            // Lets the finished result be laid out before the refusal comes. Without this turn
            // both changes could arrive in one layout, and the panel's growth for the longer words
            // alone would go untested.
            QCoreApplication::processEvents();
            preview.session->setWriteBackRefusal(status);
        } else if (state == QLatin1String("unchanged"))
            finish(*preview.session, QStringLiteral("Teh cat sat."));
        else if (recoveries.contains(state))
            preview.session->setPhase(FixSession::Phase::failed(QStringLiteral("No model."), recoveries[state]));
        else if (state == QLatin1String("none"))
            preview.session->setPhase(FixSession::Phase::failed(QStringLiteral("No model."), std::nullopt));

        PreviewFooter* footer = preview.view->footer();
        QVERIFY(footer->tryAgainButton()->isVisibleTo(preview.view));
        QCOMPARE(footer->tryAgainButton()->toolTip().isEmpty(), false);
        QCOMPARE(shownToolTip(footer->tryAgainButton()), QStringLiteral("Try again (Ctrl+R)"));
        QCOMPARE(texts(footer->phaseButtons()), buttons);
        // The prominent button is null in the phases without one, so it is turned into an empty
        // string to match the table.
        QCOMPARE(footer->prominentButton() ? footer->prominentButton()->text() : QString(), prominent);
        QCOMPARE(footer->statusText(), status);
        // Beside the buttons, in the panel's width, the status shows every word (on more lines
        // where one is too short), and the panel grows for them: nothing above is covered.
        auto* statusLabel = footer->findChild<QLabel*>(QStringLiteral("status"));
        QTRY_VERIFY(statusLabel->isVisible() && statusLabel->width() > 0);
        // The height that the words need when wrapped at the label's present width. It is a
        // function because the width may still change while the panel settles, and the wait below
        // asks again at each try.
        const auto needed = [&] {
            return statusLabel->fontMetrics()
                .boundingRect(QRect(0, 0, statusLabel->width(), 1000), Qt::TextWordWrap, status)
                .height();
        };
        // Both must hold at the same time: the label is high enough for its words, and the footer
        // has not slid over the follow-up row. Qt's bottom() is the last row inside a rectangle,
        // so a row at 100 that is 50 high ends at 149, and a footer directly under it starts at
        // 150.
        QTRY_VERIFY2(statusLabel->height() >= needed() && footer->y() >= preview.view->followUp()->geometry().bottom(),
            qPrintable(QStringLiteral("%1 high, needs %2 at %3 wide; the footer at %4, the follow-up's bottom at %5")
                           .arg(statusLabel->height())
                           .arg(needed())
                           .arg(statusLabel->width())
                           .arg(footer->y())
                           .arg(preview.view->followUp()->geometry().bottom())));
    }

    void buttonsAndKeysCallTheCommands_data()
    {
        QTest::addColumn<QString>("state");
        // Keys and modifiers pass through the table as plain numbers and are turned back into Qt's
        // types for the press.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("calls");
        const int none = Qt::NoModifier;
        const int control = Qt::ControlModifier;
        QTest::newRow("Return replaces") << "changed" << int(Qt::Key_Return) << none << QStringList {"replace"};
        // Qt reports the main Return and the Enter of the number pad as two keys, so each has a
        // row of its own.
        QTest::newRow("Enter replaces") << "changed" << int(Qt::Key_Enter) << none << QStringList {"replace"};
        QTest::newRow("Return copies in a terminal")
            << "terminal" << int(Qt::Key_Return) << none << QStringList {"copy"};
        // Return follows the prominent button, which is Done for an unchanged run, and Done closes
        // the panel.
        QTest::newRow("Return is Done when unchanged")
            << "unchanged" << int(Qt::Key_Return) << none << QStringList {"close cancel"};
        QTest::newRow("Return presses the recovery")
            << "failed" << int(Qt::Key_Return) << none << QStringList {"recovery 0"};
        QTest::newRow("Return while working: nothing") << "working" << int(Qt::Key_Return) << none << QStringList {};
        QTest::newRow("Ctrl+C copies") << "changed" << int(Qt::Key_C) << control << QStringList {"copy"};
        // There is no result to copy yet, so the key must call nothing. Running again with Ctrl+R
        // needs no result and works in both phases.
        QTest::newRow("Ctrl+C while working: nothing") << "working" << int(Qt::Key_C) << control << QStringList {};
        QTest::newRow("Ctrl+R while working") << "working" << int(Qt::Key_R) << control << QStringList {"retry"};
        QTest::newRow("Ctrl+R when done") << "changed" << int(Qt::Key_R) << control << QStringList {"retry"};
    }

    void buttonsAndKeysCallTheCommands()
    {
        QFETCH(QString, state);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, calls);
        Preview preview(state == QLatin1String("terminal") ? terminalSession() : previewSession(QStringLiteral("fix")));
        if (state == QLatin1String("changed") || state == QLatin1String("terminal"))
            finish(*preview.session, QStringLiteral("The cat sat."));
        else if (state == QLatin1String("selection changed")) {
            finish(*preview.session, QStringLiteral("The cat sat."));
            preview.session->setWriteBackRefusal(QStringLiteral("Your selection changed, so nothing was replaced"));
        } else if (state == QLatin1String("unchanged"))
            finish(*preview.session, QStringLiteral("Teh cat sat."));
        else if (state == QLatin1String("failed"))
            preview.session->setPhase(FixSession::Phase::failed(QStringLiteral("Busy."), FixSession::Recovery::Retry));
        QVERIFY(preview.show());
        preview.press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(preview.callsAfterTurn(), calls);
        // The recorder keeps the sessions it was called with, and a command must name the run on
        // show. In the rows without calls there is nothing to compare.
        for (const std::shared_ptr<FixSession>& session : preview.commands.sessions)
            QCOMPARE(session, preview.session);
    }

    // Tab and Shift+Tab walk every control of a finished run, the ring shows where the focus is,
    // and Space or Return press the focused control; until then Return keeps replacing.
    void theKeyboardReachesEveryControl()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        finish(*preview.session, QStringLiteral("The cat sat."));
        QVERIFY(preview.show());
        // The window has the keyboard, but no control has been picked yet, so there is no ring and
        // Return still belongs to the prominent button.
        QVERIFY(!preview.view->focusRing()->target());

        QStringList forward;
        // The walk wraps at its end, so a name may come up more than once. The checks below ask
        // only whether a control was reached; its place in the order does not matter here.
        for (int step = 0; step < 24; ++step) {
            preview.press(Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            forward << QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name);
            // The ring moves a little after the focus does, so its target is waited for. It is
            // checked for those widgets that hasKeyboardFocus accepts.
            if (hasKeyboardFocus(focused))
                QTRY_COMPARE(preview.view->focusRing()->target(), focused);
        }
        for (const QString& control : {QStringLiteral("Show the clean result"), QStringLiteral("Close"),
                 QStringLiteral("Try again"), QStringLiteral("Copy"), QStringLiteral("Replace")})
            QVERIFY2(forward.contains(control), qPrintable(forward.join(QStringLiteral(", "))));
        QVERIFY2(forward.contains(QStringLiteral("Make it shorter")) && forward.contains(QStringLiteral("Custom…")),
            qPrintable(forward.join(QStringLiteral(", "))));

        // Shift+Tab and the arrows walk back the same way.
        preview.press(Qt::Key_Tab);
        // One step forward and one back must end on the same control. This catches a backward walk
        // that takes another route than the forward one.
        QWidget* after = QApplication::focusWidget();
        preview.press(Qt::Key_Tab);
        preview.press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), after);

        // The loop ends when Close has the focus, so the Right arrow has to lead there from
        // wherever the Tab walk stopped. Space then has to press Close and not just move the focus
        // or type.
        while (QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name)
            != QLatin1String("Close"))
            preview.press(Qt::Key_Right);
        preview.press(Qt::Key_Space);
        QCOMPARE(preview.callsAfterTurn(), QStringList {QStringLiteral("close cancel")});
    }

    void stopAndCloseCancelTheRun()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        // While the run works, Stop is the first button of its phase. Clicks sent from code need
        // no shown window, so this test does not show one.
        preview.view->footer()->phaseButtons().first()->click();
        preview.view->header()->closeButton()->click();
        // Stop and Close make the same call, so the recorder holds two equal entries.
        QCOMPARE(preview.callsAfterTurn(), (QStringList {"close cancel", "close cancel"}));
        QCOMPARE(shownToolTip(preview.view->header()->closeButton()), QStringLiteral("Close (Esc)"));
        QCOMPARE(preview.view->header()->closeButton()->accessibleName(), QStringLiteral("Close"));
    }

    void contentGrowsWithTheStreamedTextUpToTheMaximum()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        QVERIFY(preview.show());
        MeasuredScroll* scroll = preview.view->content()->scroll();
        QVERIFY(scroll);
        // Without any text the body takes its smallest height, 40.
        QCOMPARE(scroll->height(), 40);
        const int shortHeight = preview.view->sizeHint().height();

        // The view takes the text on its next frame.
        preview.session->setStreamed(QStringLiteral("The cat sat on the mat. ").repeated(12));
        // More than 60 is clearly above the empty body's 40, so passing this means that the new
        // text has been laid out.
        QTRY_VERIFY(preview.view->bodyHeight() > 60);
        const double grown = preview.view->bodyHeight();
        QVERIFY2(grown > 60 && grown < 320, qPrintable(QString::number(grown)));
        // The limit is rounded up to whole pixels: a body of 151.2 gets 152, since 151 would cut
        // off part of the last line.
        QCOMPARE(scroll->maximumHeight(), int(std::ceil(grown)));
        QTRY_VERIFY(preview.view->sizeHint().height() > shortHeight);

        preview.session->setStreamed(QStringLiteral("The cat sat on the mat. ").repeated(200));
        // The body height goes on reporting the measured text, above 320, while the scroll area
        // stops at 320 and the rest is reached by scrolling.
        QTRY_VERIFY(preview.view->bodyHeight() > 320);
        QCOMPARE(scroll->maximumHeight(), 320);
    }

    void theWorkOfAPieceDoesNotGrowWithTheText_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("piece");
        // The sentence with its space has 24 characters, so 2500 of them make a reply of 60,000,
        // some thirty times what one more piece may lay out.
        QTest::newRow("sentences") << QStringLiteral("The cat sat on the mat. ").repeated(2500)
                                   << QStringLiteral("And then it slept. ");
        // With no space to break at, the word has to be broken inside itself, and there is no
        // earlier word boundary from which to lay out again.
        QTest::newRow("one word without end") << QString(60'000, u'a') << QStringLiteral("aaaaaaaaaaa");
        QTest::newRow("short lines") << QStringLiteral("A line.\n").repeated(7500) << QStringLiteral("Another.\n");
        QTest::newRow("markup")
            << QStringLiteral("<p>Some <b>bold</b> and <text>tagged</text> words.</p>\n").repeated(1200)
            << QStringLiteral("<i>it</i> ");
        // The closed block is dropped from what is shown, so the visible text begins behind 56,000
        // characters of thinking that a new piece must not make the view read into its layout.
        QTest::newRow("after a long thinking block")
            << QStringLiteral("<think>") + QStringLiteral("Let me think. ").repeated(4000) + QStringLiteral("</think>")
                + QStringLiteral("The fixed text. ").repeated(3000)
            << QStringLiteral("More of it. ");
        // This block stays open, so the cleaned text is empty before and after each piece, and the
        // pieces must still keep within the limit.
        QTest::newRow("inside a long thinking block")
            << QStringLiteral("<think>") + QStringLiteral("Still thinking. ").repeated(4000)
            << QStringLiteral("And more. ");
    }

    // However long the reply shown already, one more piece lays out only the lines it touches:
    // what a piece costs does not grow with the text. The lines laid out piece by piece are those
    // of the whole text laid out at once.
    void theWorkOfAPieceDoesNotGrowWithTheText()
    {
        QFETCH(QString, reply);
        QFETCH(QString, piece);
        Preview preview(previewSession(QStringLiteral("fix")));
        QVERIFY(preview.show());
        auto* streaming = preview.view->content()->view()->findChild<StreamingText*>();
        preview.session->appendStreamed(reply);
        // The view cleans the reply as it comes in, and the result has to equal the whole reply
        // cleaned in one go.
        QTRY_COMPARE(streaming->text(), cleanOutput(reply, QString()));
        // The first piece after it waits for the long text's first paint.
        preview.session->appendStreamed(piece);
        QTRY_COMPARE(streaming->text(), cleanOutput(preview.session->streamed(), QString()));

        // About thirty lines of this width: a few lines laid out again at both widths the scroll
        // area asks for, the piece, and the lines in view painted once.
        constexpr qsizetype mostCharactersOfAPiece = 2000;
        // The pieces are measured one at a time, so a single costly piece cannot hide in an
        // average.
        for (int count = 0; count < 20; ++count) {
            // The counters run on from the start of the view, so the cost of a piece is the
            // difference between two readings.
            const StreamingText::Work before = streaming->work();
            preview.session->appendStreamed(piece);
            QTRY_COMPARE(streaming->text(), cleanOutput(preview.session->streamed(), QString()));
            const qsizetype characters = streaming->work().characters - before.characters;
            QVERIFY2(characters <= mostCharactersOfAPiece,
                qPrintable(QStringLiteral("piece %1 laid out %2 characters").arg(count).arg(characters)));
        }

        // A second widget gets the whole text in one call and serves as the reference. Equal
        // heights at the present width and at 300 show that laying out by pieces breaks the lines
        // in the same places in number, also after a change of width.
        StreamingText whole;
        whole.setText(streaming->text());
        for (const int width : {streaming->width(), 300})
            QCOMPARE(streaming->heightForWidth(width), whole.heightForWidth(width));
    }

    // Pieces that come between two frames are shown together, laid out once for all of them.
    void piecesBetweenTwoFramesAreShownTogether()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        QVERIFY(preview.show());
        auto* streaming = preview.view->content()->view()->findChild<StreamingText*>();
        preview.session->appendStreamed(u"Start.");
        // The first text has to be on show before the counter is read, or its own layout would be
        // counted with the pieces below.
        QTRY_COMPARE(streaming->text(), QStringLiteral("Start."));
        const qsizetype textsBefore = streaming->work().texts;
        // The loop does not go back to the event loop, so no frame can come between two of the 200
        // pieces.
        for (int count = 0; count < 200; ++count)
            preview.session->appendStreamed(u" word");
        QTRY_COMPARE(streaming->text(), QStringLiteral("Start.") + QStringLiteral(" word").repeated(200));
        // One text laid out for 200 pieces: a view that took each piece as it came would count
        // 200.
        QCOMPARE(streaming->work().texts - textsBefore, 1);
    }

    void panelFollowsTheViewsHeight()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        FloatingPanel& panel = preview.hostInPanel();
        QVERIFY(preview.show());
        QCOMPARE(panel.width(), PreviewView::panelWidth);
        const int before = panel.height();
        // The panel takes its height from the view's size hint. The same must hold again after the
        // text has grown.
        QCOMPARE(before, preview.view->sizeHint().height());

        preview.session->setStreamed(QStringLiteral("The cat sat on the mat. ").repeated(30));
        QTRY_VERIFY(panel.height() > before);
        QCOMPARE(panel.height(), preview.view->sizeHint().height());
    }

    // The result takes the working view's place in one move of the panel's edge, whenever Qt
    // lays the panel out: a panel that first shrank without its body and then grew back would
    // move its buttons under a click already on its way.
    void theResultTakesTheWorkingViewsPlaceAtOnce()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        FloatingPanel& panel = preview.hostInPanel();
        QVERIFY(preview.show());
        const int working = panel.height();
        // Made once the panel is shown and its first height is read, so the heights of opening it
        // are not in the list.
        const HeightWatch watch(panel);

        finish(*preview.session, QStringLiteral("The cat sat on the mat, and then it sat on the other mat."));
        // Layouts Qt runs before the program's next turn, as it may on a busy desktop.
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The diff has to exist and be visible before heights are judged, otherwise the working
        // view's height could pass for the final one.
        QTRY_VERIFY(preview.view->findChild<DiffText*>() && preview.view->findChild<DiffText*>()->isVisible());
        QTRY_COMPARE(panel.height(), preview.view->sizeHint().height());
        QVERIFY(panel.height() > working);
        // Taller with the streamed text, then with the result, and never shorter between.
        const QList<int> heights = watch.heights();
        QStringList taken;
        for (const int height : heights)
            taken << QString::number(height);
        // Being sorted is not enough by itself: from 200 through 180 to 260 the list is in order,
        // yet the panel shrank first. The first height is therefore compared with the one before
        // the result came.
        QVERIFY2(std::is_sorted(heights.begin(), heights.end()) && heights.first() >= working,
            qPrintable(
                QStringLiteral("from %1 the panel went through the heights %2").arg(working).arg(taken.join(u' '))));
    }

    // "Asking …" lower-cases a place that starts "Your", and keeps a provider's name as it is.
    void waitingTextReadsAsASentence()
    {
        EngineDescription engine = testing::cloudEngine();
        QCOMPARE(PreviewTexts::waitingText(engine), QStringLiteral("Asking Anthropic…"));
        engine.kind = EngineDescription::Kind::SelfHosted;
        engine.place = QStringLiteral("Your Workstation server");
        QCOMPARE(PreviewTexts::waitingText(engine), QStringLiteral("Asking your Workstation server…"));
    }

    // With the show-changes toggle in the row, the title gives up its room before the engine pill,
    // which is cut only once the title is at its smallest.
    void theEnginePillKeepsItsTextBeforeTheTitle_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("pillCut");
        QTest::newRow("a server with a long name: the title gives way")
            << QStringLiteral("Your Workstation server with a long name") << false;
        QTest::newRow("a place longer than the row: the pill is cut too")
            << QStringLiteral("Your Workstation server in the basement of the office across the street") << true;
    }

    void theEnginePillKeepsItsTextBeforeTheTitle()
    {
        QFETCH(QString, place);
        QFETCH(bool, pillCut);
        EngineDescription engine = testing::cloudEngine();
        engine.kind = EngineDescription::Kind::SelfHosted;
        // A short model name leaves the place as the part of the pill that makes it long.
        engine.shortName = QStringLiteral("tiny");
        engine.place = place;
        Preview preview(previewSession(QStringLiteral("fix"), QStringLiteral("Teh cat."), std::nullopt, engine));
        // The result has a change, so the show-changes toggle appears and takes its share of the
        // row. Without it the title might still fit.
        finish(*preview.session, QStringLiteral("The cat."));
        QVERIFY(preview.show());
        PreviewHeader* header = preview.view->header();
        QVERIFY(header->showChangesToggle());
        auto* title = header->findChild<ElidedTitle*>(QStringLiteral("title"));
        auto* pill = header->findChild<Pill*>(QStringLiteral("enginePill"));
        // The title gives way once the row is laid out, so its width is waited for. The checks
        // after it rely on that layout.
        QTRY_VERIFY(title->width() < title->sizeHint().width());
        QVERIFY2(title->shownText().contains(u'…'), qPrintable(title->shownText()));
        if (pillCut) {
            // The pill may lose text only when the title has no more room to give, at or below its
            // smallest width.
            QVERIFY(title->width() <= title->minimumSizeHint().width());
            // The pill is cut at its end: without the final "…" what remains must be the beginning
            // of the full text.
            QVERIFY2(pill->shownText().endsWith(u'…') && pill->text().startsWith(pill->shownText().chopped(1)),
                qPrintable(pill->shownText()));
        } else {
            QCOMPARE(pill->shownText(), pill->text());
            QCOMPARE(pill->width(), pill->sizeHint().width());
        }
    }

    void engineShownInTheHeaderAndWhileWaiting_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("waiting");
        QTest::newRow("cloud") << true << QStringLiteral("Haiku 4.5 · Anthropic")
                               << QStringLiteral("Asking Anthropic…");
        QTest::newRow("local") << false << QStringLiteral("Qwen3 1.7B · On this computer")
                               << QStringLiteral("Thinking on this computer…");
    }

    void engineShownInTheHeaderAndWhileWaiting()
    {
        QFETCH(bool, cloud);
        QFETCH(QString, pill);
        QFETCH(QString, waiting);
        Preview preview(previewSession(QStringLiteral("fix"), QStringLiteral("Teh cat."), std::nullopt,
            cloud ? testing::cloudEngine() : testing::localEngine()));
        PreviewHeader* header = preview.view->header();
        auto* enginePill = header->findChild<Pill*>(QStringLiteral("enginePill"));
        QCOMPARE(enginePill->text(), pill);
        QCOMPARE(enginePill->style(), cloud ? PillStyle::Accent : PillStyle::Green);
        QVERIFY(enginePill->hasDot());
        // The tile belongs to a cloud engine's header. For a local engine no such child exists,
        // and findChild gives null.
        QCOMPARE(header->findChild<QWidget*>(QStringLiteral("engineTile")) != nullptr, cloud);

        QVERIFY(preview.show());
        QWidget* working = preview.view->content()->view();
        QList<QLabel*> labels = working->findChildren<QLabel*>();
        // The waiting text is the one label in the working view, which makes it safe to take the
        // first below. The streamed text is a widget of another kind.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), waiting);
        QVERIFY(labels.first()->isVisible());
        auto* streaming = working->findChild<StreamingText*>();
        QVERIFY(!streaming->isVisible());

        // Cleaning drops an unfinished think block: only the caret shows.
        preview.session->setStreamed(QStringLiteral("<think>the user wants"));
        // The reply has begun, so the streaming widget replaces the waiting label even though
        // there is no cleaned text to show yet.
        QTRY_VERIFY(streaming->isVisible());
        QVERIFY(!labels.first()->isVisible());
        QCOMPARE(streaming->text(), QString());
        preview.session->setStreamed(QStringLiteral("<think>ok</think>The <b>cat</b>."));
        QTRY_COMPARE(streaming->text(), QStringLiteral("The <b>cat</b>."));
        // Pieces added to it are read on from there.
        preview.session->appendStreamed(u" <think>again");
        preview.session->appendStreamed(u"</think> It sat.");
        // The block opens in one piece and closes in the next, and is still dropped whole. The
        // space before it and the space after it both stay, which is why two stand before "It".
        QTRY_COMPARE(streaming->text(), QStringLiteral("The <b>cat</b>.  It sat."));
    }

    void resultsOpenOnChangesOrTheCleanText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ownWords");
        QTest::addColumn<bool>("plainFirst");
        QTest::newRow("fix: the changes") << "fix" << false << false;
        QTest::newRow("summarize: the clean result") << "summarize" << false << true;
        QTest::newRow("prompt: the clean result") << "prompt" << false << true;
        // With the user's own words the run no longer opens as its base action would, so even
        // summarize starts with the changes.
        QTest::newRow("own words on summarize: the changes") << "summarize" << true << false;
    }

    void resultsOpenOnChangesOrTheCleanText()
    {
        QFETCH(QString, action);
        QFETCH(bool, ownWords);
        QFETCH(bool, plainFirst);
        Preview preview(previewSession(action, QStringLiteral("Teh cat sat."),
            ownWords ? std::optional(QStringLiteral("shorter")) : std::nullopt));
        // The spaces around the reply and its final line break are cleaned away, as the text of
        // the plain result shows.
        finish(*preview.session, QStringLiteral("  The cat sat down.\n"));
        SymbolButton* toggle = preview.view->header()->showChangesToggle();
        QVERIFY(toggle);
        // Asks for the content's widget at each call, because the toggle puts another widget in
        // its place and a pointer kept from before would be out of date.
        const auto isPlain
            = [&] { return preview.view->content()->view()->objectName() == QLatin1String("plainResult"); };
        QCOMPARE(isPlain(), plainFirst);
        QCOMPARE(toggle->accessibleName(),
            plainFirst ? QStringLiteral("Show every change") : QStringLiteral("Show the clean result"));
        QCOMPARE(shownToolTip(toggle), toggle->accessibleName());
        if (plainFirst)
            QCOMPARE(
                qobject_cast<QLabel*>(preview.view->content()->view())->text(), QStringLiteral("The cat sat down."));

        toggle->click();
        // The session starts with the opposite value, so one click has to bring it to plainFirst:
        // a run opened on the clean result now shows its changes, and the other way round.
        QCOMPARE(preview.session->showChanges(), plainFirst);
        // The plain label is how some runs open. After a click both directions show a diff, and
        // hiding the changes leaves out its deletions.
        QVERIFY(!isPlain());
        // Deletions are struck through while changes are shown, left out while they are hidden.
        auto* diff = qobject_cast<DiffText*>(preview.view->content()->view());
        QVERIFY(diff);
        QCOMPARE(diff->showsDeletions(), preview.session->showChanges());
        QCOMPARE(toggle->accessibleName(),
            plainFirst ? QStringLiteral("Show the clean result") : QStringLiteral("Show every change"));
    }

    void unchangedRunHasNoToggle()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        finish(*preview.session, QStringLiteral("Teh cat sat."));
        // The reply equals the original, so there are no changes to show or hide and the header
        // has no toggle at all.
        QCOMPARE(preview.view->header()->showChangesToggle(), nullptr);
        QCOMPARE(preview.view->content()->kind(), PreviewContent::Kind::Unchanged);
        QCOMPARE(preview.view->content()->scroll(), nullptr);
    }

    void outsideTextIsShownAsPlainText()
    {
        const QString markup = QStringLiteral("<b>tag</b>");
        Preview preview(previewSession(QStringLiteral("summarize"), QStringLiteral("A long text."), markup));
        // The user's own words serve as the title, in quotation marks, with the tags still
        // readable as typed.
        QCOMPARE(preview.view->title(), QStringLiteral("“<b>tag</b>”"));
        QCOMPARE(preview.view->accessibleName(), QStringLiteral("Scrivlet preview: “<b>tag</b>”"));

        preview.session->setShowChanges(false);
        finish(*preview.session, markup);
        Preview summary(previewSession(QStringLiteral("summarize"), QStringLiteral("A long text.")));
        finish(*summary.session, markup);
        auto* result = qobject_cast<QLabel*>(summary.view->content()->view());
        QVERIFY(result);
        // A label left to guess the format would read this text as rich text and show bold letters
        // without the tags.
        QCOMPARE(result->textFormat(), Qt::PlainText);
        QCOMPARE(result->text(), markup);

        Preview failed(previewSession(QStringLiteral("fix")));
        failed.session->setPhase(FixSession::Phase::failed(markup, FixSession::Recovery::Retry));
        auto* message = failed.view->content()->view()->findChild<QLabel*>(QStringLiteral("failureMessage"));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(message->text(), markup);
        // The failure message can be selected, so the user can copy it.
        QVERIFY(message->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    }

    void chipsFollowTheEnabledActions()
    {
        QList<WritingAction> actions;
        for (int number = 1; number <= 11; ++number)
            actions << ownAction(number);
        // The fifth of eleven actions is off, so ten chips remain and those after it move up:
        // index 4 holds Own 6, index 8 Own 10 and index 9 Own 11, which is past the last digit
        // key.
        actions[4].isEnabled = false;
        Preview preview(previewSession(QStringLiteral("fix")), actions);
        const QList<PreviewChip*> chips = preview.view->followUp()->actionChips();
        QCOMPARE(chips.size(), 10);
        QCOMPARE(chips[4]->text(), QStringLiteral("Own 6"));
        QCOMPARE(shownToolTip(chips[0]), QStringLiteral("Own 1 on the same text (Ctrl+1)"));
        QCOMPARE(shownToolTip(chips[8]), QStringLiteral("Own 10 on the same text (Ctrl+9)"));
        QCOMPARE(shownToolTip(chips[9]), QStringLiteral("Own 11 on the same text"));
        // The session runs the built-in fix, which is not among these actions, so no chip stands
        // for the current run.
        for (PreviewChip* chip : chips)
            QVERIFY(!chip->isHighlighted());
        QCOMPARE(shownToolTip(preview.view->followUp()->customChip()),
            QStringLiteral("Say what to do in your own words (Ctrl+K)"));

        QVERIFY(preview.show());
        preview.press(Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(preview.callsAfterTurn(), QStringList {"switch own-10"});

        // Disabling an action renumbers the chips after it.
        actions[0].isEnabled = false;
        preview.store.setActions(actions);
        // The chips follow the store at once, with no wait. They are asked for again because the
        // list taken earlier describes the old row.
        QCOMPARE(preview.view->followUp()->actionChips().size(), 9);
        QCOMPARE(shownToolTip(preview.view->followUp()->actionChips()[8]),
            QStringLiteral("Own 11 on the same text (Ctrl+9)"));
        preview.press(Qt::Key_9, Qt::ControlModifier);
        // The same key now starts another action: with Own 1 off as well, the ninth chip is Own
        // 11. The first entry is left from the press above.
        QCOMPARE(preview.callsAfterTurn(), (QStringList {"switch own-10", "switch own-11"}));
    }

    void currentChipRunsAgainAndOthersSwitch()
    {
        Preview preview(previewSession(QStringLiteral("shorter")));
        QVERIFY(preview.show());
        const QList<PreviewChip*> chips = preview.view->followUp()->actionChips();
        // The chip's place is looked up in the store, so the test holds if the order of the
        // built-in actions changes.
        const qsizetype current = preview.store.enabledActions().indexOf(*WritingAction::builtIn("shorter"));
        // The current action must not be the first one, because the first chip serves below as the
        // example of another action.
        QVERIFY(current > 0);
        QVERIFY(chips[current]->isHighlighted());
        QVERIFY(chips[current]->isSelectedForAccessibility());
        const QString name = WritingAction::builtIn("shorter")->displayName();
        QCOMPARE(shownToolTip(chips[current]), QStringLiteral("Run %1 again (Ctrl+%2)").arg(name).arg(current + 1));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chips[current]);
        QVERIFY(accessible->state().selected);
        QVERIFY(!QAccessible::queryAccessibleInterface(chips[0])->state().selected);

        // Qt's codes for the digit keys follow one another, so an index of 2 gives the key 3, the
        // number in that chip's tooltip.
        preview.press(Qt::Key(Qt::Key_1 + current), Qt::ControlModifier);
        chips[0]->click();
        QCOMPARE(preview.callsAfterTurn(), (QStringList {"retry", "switch fix"}));
    }

    void ownWordsRunHasNoCurrentChip()
    {
        Preview preview(previewSession(QStringLiteral("fix"), QStringLiteral("Teh cat."), QStringLiteral("rhyme")));
        // The session's base action is fix, but with own words it is not a plain fix, so the fix
        // chip must not look current. Clicking it therefore switches and does not retry.
        for (PreviewChip* chip : preview.view->followUp()->actionChips())
            QVERIFY(!chip->isHighlighted());
        PreviewChip* custom = preview.view->followUp()->customChip();
        QVERIFY(custom->isHighlighted());
        QVERIFY(custom->isSelectedForAccessibility());
        // The base action's chip runs a plain fix.
        preview.view->followUp()->actionChips()[0]->click();
        QCOMPARE(preview.callsAfterTurn(), QStringList {"switch fix"});
        // Reopening the field shows the request that was sent.
        preview.view->setWritingCustom(true);
        // The field is filled from the request of the session on show, although nothing was typed
        // in this view.
        QCOMPARE(preview.view->followUp()->ownWordsField()->text(), QStringLiteral("rhyme"));
    }

    void controlKTogglesTheOwnWordsField()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        QVERIFY(preview.show());
        PreviewFollowUp* followUp = preview.view->followUp();
        QVERIFY(!followUp->customChip()->isHighlighted());
        preview.press(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(preview.view->isWritingCustom());
        QVERIFY(followUp->customChip()->isHighlighted());
        // An open field highlights the chip, but the run on show was not made from own words, so
        // assistive technology must not hear it as the selected one.
        QVERIFY(!followUp->customChip()->isSelectedForAccessibility());
        QLineEdit* field = followUp->ownWordsField()->lineEdit();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("sing it"));

        // Ctrl+K typed in the field closes it rather than editing the text.
        preview.press(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!preview.view->isWritingCustom());
        // The view keeps the words when the field closes, and puts them back when it opens again.
        QCOMPARE(preview.view->customText(), QStringLiteral("sing it"));
        preview.press(Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(followUp->ownWordsField()->text(), QStringLiteral("sing it"));
        // The field is asked for again after reopening; the pointer taken before it closed is not
        // used any more.
        QTRY_VERIFY(followUp->ownWordsField()->lineEdit()->hasFocus());
        // Opening, typing and closing are all local to the view and start no run.
        QVERIFY(preview.callsAfterTurn().isEmpty());
    }

    void returnInTheFieldRunsTheTrimmedRequest()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        finish(*preview.session, QStringLiteral("The cat sat."));
        QVERIFY(preview.show());
        preview.view->setWritingCustom(true);
        OwnWordsField* field = preview.view->followUp()->ownWordsField();
        QTRY_VERIFY(field->lineEdit()->hasFocus());

        field->lineEdit()->setText(QStringLiteral("  \n "));
        // Spaces and line breaks alone count as an empty request. Return must then do nothing at
        // all, and must not fall through to Replace although the run is finished.
        QVERIFY(!field->runButton()->isEnabled());
        preview.press(Qt::Key_Return);
        QVERIFY(preview.callsAfterTurn().isEmpty());

        // Typed keys add to what the field holds, so the blanks are cleared first.
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("  make it pop  "));
        QVERIFY(field->runButton()->isEnabled());
        preview.press(Qt::Key_Return);
        // The spaces at both ends are gone from the request, while those between the words stay.
        QCOMPARE(preview.callsAfterTurn(), QStringList {"custom make it pop"});
        // The field stays; the next run comes with a new view.
        QVERIFY(preview.view->isWritingCustom());
        field->runButton()->click();
        // The words are still in the field after the first request, so the run button sends the
        // same ones again.
        QCOMPARE(preview.callsAfterTurn(), (QStringList {"custom make it pop", "custom make it pop"}));
    }

    void openFieldTurnsCopyAndReturnOffButNotRetry()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        finish(*preview.session, QStringLiteral("The cat sat."));
        QVERIFY(preview.show());
        preview.view->setWritingCustom(true);
        QTRY_VERIFY(preview.view->followUp()->ownWordsField()->lineEdit()->hasFocus());
        preview.press(Qt::Key_C, Qt::ControlModifier);
        preview.press(Qt::Key_Return);
        // The field is open and empty: Ctrl+C belongs to the text in it and Return to its request,
        // so neither copies nor replaces the result.
        QVERIFY(preview.callsAfterTurn().isEmpty());
        preview.press(Qt::Key_R, Qt::ControlModifier);
        // Ctrl+R has no meaning inside the field and keeps running the action again.
        QCOMPARE(preview.callsAfterTurn(), QStringList {"retry"});

        // Closed again, the keys are back.
        preview.press(Qt::Key_Escape);
        QVERIFY(!preview.view->isWritingCustom());
        preview.press(Qt::Key_Return);
        QCOMPARE(preview.callsAfterTurn(), (QStringList {"retry", "replace"}));
    }

    void escapeInTheFieldClosesOnlyTheField()
    {
        Preview preview(previewSession(QStringLiteral("fix")));
        int cancels = 0;
        // The panel is what turns Escape into a cancel, so the view has to be hosted for this
        // test, and the handler counts how often that happens.
        preview.hostInPanel().setOnCancel([&cancels] { ++cancels; });
        QVERIFY(preview.show());
        PreviewView* view = preview.view;

        view->setWritingCustom(true);
        QLineEdit* field = view->followUp()->ownWordsField()->lineEdit();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!view->isWritingCustom());
        // The first Escape is used up by the field and must not reach the panel. The second finds
        // no open field and cancels.
        QCOMPARE(cancels, 0);
        preview.press(Qt::Key_Escape);
        QCOMPARE(cancels, 1);
    }

    void memoryBadge_data()
    {
        QTest::addColumn<QStringList>("memories");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("accessibleName");
        QTest::newRow("one") << QStringList {"I write in British English."} << "1"
                             << "Used 1 memory from your memory:\n• I write in British English."
                             << "Used 1 memory: I write in British English.";
        // The tooltip has a line for each memory, the accessible name joins them with semicolons.
        // The tags have to survive in both as plain characters.
        QTest::newRow("two, one with markup") << QStringList {"Sign as Sam", "<b>never</b> bold"} << "2"
                                              << "Used 2 memories from your memory:\n• Sign as Sam\n• <b>never</b> bold"
                                              << "Used 2 memories: Sign as Sam; <b>never</b> bold";
    }

    void memoryBadge()
    {
        QFETCH(QStringList, memories);
        QFETCH(QString, count);
        QFETCH(QString, toolTip);
        QFETCH(QString, accessibleName);
        Preview preview(previewSession(QStringLiteral("fix")));
        // A run that used no memories has no badge. It comes when the session is given some, so it
        // is fetched again after that.
        QCOMPARE(preview.view->footer()->memoryBadge(), nullptr);
        QList<MemoryItem> items;
        for (const QString& text : memories)
            items << memory(text);
        preview.session->setMemories(items);
        MemoryBadge* badge = preview.view->footer()->memoryBadge();
        QVERIFY(badge);
        QCOMPARE(badge->countText(), count);
        QCOMPARE(shownToolTip(badge), toolTip);
        QCOMPARE(badge->accessibleName(), accessibleName);
        // The count is part of the badge itself and not a child label.
        QCOMPARE(badge->findChildren<QWidget*>().size(), 0);
    }
};

// Widgets need a QApplication, which this main function makes before it runs the tests.
QTEST_MAIN(TestPreviewView)
#include "test_preview_view.moc"
