#pragma once

// What a fix puts back when the user went on working while the model wrote, as the tests of each
// kind of app check it: the real shortcut, the real text bridge and coordinator, a model on
// loopback that answers only once the user has clicked, selected or typed. Only the captured
// text is ever replaced; otherwise the field stays exactly as the user left it, the toast says
// so, the fixed text waits for the user and the original is in Recent Fixes.
#include "fix/WriteBackScene.h"
#include "palette/PreviewFooter.h"
#include "palette/PreviewView.h"
#include "ui/AccentButton.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QSignalSpy>

namespace scrivlet::test {

// What the user does while the model works, as the rows name it.
namespace moves {
inline const QString nothing;
inline const QString clickInTheLine = QStringLiteral("click in the line");
inline const QString typeInTheLine = QStringLiteral("type in the line");
inline const QString selectAnotherWord = QStringLiteral("select another word");
inline const QString selectALineElsewhere = QStringLiteral("select a line in another window");
// A click in the line while the browser's page is busy (F9 keeps it so for 1.5 s): the browser
// tells the bus what the page showed before, the captured line selected, until the page has
// handled the click, after the result has come.
inline const QString clickWhileThePageIsBusy = QStringLiteral("click in the line while the page is busy");
} // namespace moves

// The rows every app gets: the move, whether the captured text is still there, selected, when
// the model has answered (`copied`: the app is read by copying; `keepsItsSelection`: it keeps
// its selection when another app selects text), and a preview's Replace after a click.
struct MovedRow
{
    QString name;
    QString move;
    bool preview = false;
    bool replaced = false;
};

inline QList<MovedRow> movedRows(bool copied, bool keepsItsSelection = true)
{
    return {
        {QStringLiteral("nothing done meanwhile"), moves::nothing, false, true},
        // Over the bus the captured range is selected again in the field as it was.
        {QStringLiteral("a click in the line"), moves::clickInTheLine, false, !copied},
        {QStringLiteral("another word selected"), moves::selectAnotherWord, false, !copied},
        {QStringLiteral("a line selected in another window"), moves::selectALineElsewhere, false, keepsItsSelection},
        {QStringLiteral("typed in the line"), moves::typeInTheLine, false, false},
        {QStringLiteral("preview: a click in the line, then Replace"), moves::clickInTheLine, true, !copied},
    };
}

// Fixes the first of two lines in an app while the user moves, and checks what comes of it.
class MovedMeanwhile
{
public:
    // "you" (offsets 27 to 30) is the word of the second line a double click selects.
    static constexpr int insideTheFirstLine = 6;
    static constexpr int insideTheSecondLinesWord = 28;

    // False, with a warning, when a part did not come up.
    bool start()
    {
        if (!m_other.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)})) {
            qWarning() << "the other app's window did not come up";
            return false;
        }
        return scene.start();
    }

    void stop() { scene.stop(); }

    // Fixes the first line of `field` in `app` (its name in the messages) while the user does
    // `move`, at once or in the preview, and checks that the line is `replaced`, or that nothing
    // changed and the words say so.
    void fix(const QString& app, Editor& field, const QString& move, bool preview, bool replaced)
    {
        const QString& text = twoLines;
        QVERIFY(field.prepare(text, 0, int(firstLine.size())));
        AppState& state = *scene.state;
        DesktopFixPipeline& pipeline = scene.pipeline;
        state.prefs().setReplaceMode(preview ? ReplaceMode::Preview : ReplaceMode::Instant);
        Desktop& desktop = Desktop::system();
        desktop.clipboard.setText(usersClipboard);
        const qsizetype recordsBefore = state.history().records().size();

        const QString notAsked = scene.pressShortcutUntilTheModelIsAsked(field);
        QVERIFY2(notAsked.isEmpty(), qPrintable(notAsked));
        // The selection is read and the model asked: the user goes on meanwhile.
        QCOMPARE(pipeline.coordinator->session()->capture().text, firstLine);
        if (!preview) {
            act(move, field);
            if (QTest::currentTestFailed())
                return;
        }
        std::optional<QString> leftByTheUser = field.read();
        QVERIFY(leftByTheUser);
        scene.answer();

        if (preview) {
            replaceInThePreview(app, field, move);
            if (QTest::currentTestFailed())
                return;
            leftByTheUser = m_leftBeforeReplace;
            if (!replaced) {
                const std::shared_ptr<FixSession> session = m_previewed;
                // The result waits in the preview, which says why.
                QTRY_VERIFY2_WITH_TIMEOUT(session->writeBackRefusal() == selectionChanged,
                    qPrintable(
                        QStringLiteral("no refusal after Replace (it says “%1”, %2, the toast “%3”); the app shows ")
                            .arg(session->writeBackRefusal().value_or(QStringLiteral("nothing")),
                                pipeline.coordinator->isReplacing() ? QStringLiteral("still replacing")
                                                                    : QStringLiteral("not replacing"),
                                scene.feedback.last)
                        + field.shown()),
                    generousTimeout);
                QTRY_VERIFY_WITH_TIMEOUT(pipeline.panels->isPreviewVisible(), generousTimeout);
                auto* shown = pipeline.panels->previewPanel()->findChild<PreviewView*>();
                QVERIFY(shown);
                QCOMPARE(shown->statusText(), selectionChanged);
                QCOMPARE(field.read().value_or(QStringLiteral("(unreadable)")), *leftByTheUser);
                QCOMPARE(desktop.clipboard.text(), std::optional(usersClipboard));
                QVERIFY(!state.history().records().first().replaced);
                QCOMPARE(state.history().records().first().original, firstLine);
                pipeline.coordinator->closePreview(true);
                return;
            }
        }
        QVERIFY2(scene.waitForTheEnd(recordsBefore),
            qPrintable(QStringLiteral("the run did not end; the app shows ") + field.shown()));
        const FixRecord record = state.history().records().first();
        QCOMPARE(record.original, firstLine);
        if (!replaced) {
            // Nothing in the app changed, and no key followed the look at its selection.
            QCOMPARE(field.read().value_or(QStringLiteral("(unreadable)")), *leftByTheUser);
            QCOMPARE(scene.feedback.last, selectionChanged + QStringLiteral(" · ") + onTheClipboard);
            QVERIFY(!record.replaced);
            QCOMPARE(desktop.clipboard.text(), std::optional(firstLineFixed));
            return;
        }
        QVERIFY2(record.replaced, qPrintable(scene.feedback.last + QStringLiteral("; the app shows ") + field.shown()));
        const QString fixed = firstLineFixed + text.mid(firstLine.size());
        QTRY_VERIFY2_WITH_TIMEOUT(
            field.read() == std::optional(fixed), qPrintable(scene.notShownIn(field)), generousTimeout);
        QVERIFY2(scene.feedback.last.startsWith(QStringLiteral("Done: ")) || scene.feedback.last.startsWith(u"Fixed"),
            qPrintable(scene.feedback.last));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.clipboard.text(), std::optional(usersClipboard), generousTimeout);
        if (move == moves::selectALineElsewhere)
            QCOMPARE(m_other.text(QStringLiteral("editor")), std::optional(QStringLiteral("a line of another app")));
        // One Ctrl+Z is promised only where it gives the original back.
        if (scene.feedback.last.endsWith(QStringLiteral("Ctrl+Z to undo"))) {
            pressKeys(QStringLiteral("ctrl+z"));
            QTRY_COMPARE_WITH_TIMEOUT(field.read(), std::optional(text), generousTimeout);
        }
    }

    WriteBackScene scene {firstLineFixed};

private:
    // Does what the user does while the model works, and waits until the app shows it (a busy
    // page shows nothing until it is done).
    void act(const QString& move, Editor& field)
    {
        if (move == moves::clickInTheLine || move == moves::typeInTheLine) {
            const std::optional<QPoint> point = field.point(insideTheFirstLine);
            QVERIFY(point);
            click(*point, 1);
            const bool collapsed = QTest::qWaitFor(
                [&field] {
                    const std::optional<EditorSelection> now = field.selection();
                    return now && now->isCaret() && now->start <= firstLine.size();
                },
                generousTimeout);
            QVERIFY2(collapsed,
                qPrintable(QStringLiteral("the click in the first line left no caret there: ") + field.shown()));
            if (move == moves::typeInTheLine) {
                const QString typed = QStringLiteral("ok ");
                typeText(typed);
                const bool complete = QTest::qWaitFor(
                    [&field, &typed] { return field.read().value_or(QString()).contains(typed); }, generousTimeout);
                QVERIFY2(complete, qPrintable(QStringLiteral("the typed “ok ” did not show: ") + field.shown()));
            }
        } else if (move == moves::clickWhileThePageIsBusy) {
            auto* browser = dynamic_cast<BrowserEditor*>(&field);
            QVERIFY(browser);
            const qsizetype keysBefore = browser->keys().size();
            pressKeys(QStringLiteral("F9"));
            // The page tells of the key, then keeps busy.
            QVERIFY2(
                QTest::qWaitFor([&] { return browser->keys().mid(keysBefore) == QStringList {QStringLiteral("f9")}; },
                    generousTimeout),
                qPrintable(QStringLiteral("the page did not tell of F9: ") + browser->keys().join(QLatin1Char(' '))));
            const std::optional<QPoint> point = field.point(insideTheFirstLine);
            QVERIFY(point);
            click(*point, 1);
        } else if (move == moves::selectAnotherWord) {
            const std::optional<QPoint> point = field.point(insideTheSecondLinesWord);
            QVERIFY(point);
            click(*point, 2);
            const EditorSelection word {27, 30};
            const bool selected = QTest::qWaitFor([&] { return field.selection() == word; }, generousTimeout);
            QVERIFY2(selected, qPrintable(QStringLiteral("the double click did not select “you”: ") + field.shown()));
        } else if (move == moves::selectALineElsewhere) {
            QVERIFY(m_otherEditor.prepare(QStringLiteral("a line of another app"), 0, 0));
            const std::optional<QPoint> point = m_other.point(4);
            QVERIFY(point);
            click(*point, 3);
            const bool selected = QTest::qWaitFor(
                [this] {
                    const std::optional<EditorSelection> now = m_otherEditor.selection();
                    return now && now->start == 0 && now->end >= 21;
                },
                generousTimeout);
            QVERIFY2(selected,
                qPrintable(
                    QStringLiteral("the triple click did not select the other app's line: ") + m_otherEditor.shown()));
        }
    }

    // Once the result is in the preview, which takes the keyboard, the user clicks in the line (the
    // app has it again), then on the preview's Replace.
    void replaceInThePreview(const QString& app, Editor& field, const QString& move)
    {
        DesktopFixPipeline& pipeline = scene.pipeline;
        QTRY_VERIFY_WITH_TIMEOUT(
            pipeline.coordinator->session() && pipeline.coordinator->session()->phase() == FixSession::Phase::done(),
            generousTimeout);
        m_previewed = pipeline.coordinator->session();
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.panels->isPreviewVisible(), generousTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.panels->previewPanel()->isActiveWindow(), generousTimeout);
        act(move, field);
        if (QTest::currentTestFailed())
            return;
        m_leftBeforeReplace = field.read();
        auto* view = pipeline.panels->previewPanel()->findChild<PreviewView*>();
        QVERIFY(view && view->footer()->prominentButton());
        AccentButton* replace = view->footer()->prominentButton();
        // Clicked where the display shows the panel, once it is laid out and where the program
        // put it.
        FloatingPanel* panel = pipeline.panels->previewPanel();
        const QString notInPlace = waitUntilShownInPlace(*panel);
        QVERIFY2(notInPlace.isEmpty(), qPrintable(notInPlace));
        const QPoint onReplace = replace->mapToGlobal(replace->rect().center());
        QCOMPARE(QApplication::widgetAt(onReplace), replace);
        const QSignalSpy pressed(replace, &QAbstractButton::pressed);
        const ButtonWatch watch(panel->windowHandle());
        click(onReplace, 1);
        QVERIFY2(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, generousTimeout),
            qPrintable(QStringLiteral("Replace did not hear the click at %1,%2 (the preview, window %3, at %4, %5 on "
                                      "the screen): under the pointer is %6, the preview saw %7")
                           .arg(onReplace.x())
                           .arg(onReplace.y())
                           .arg(QString::number(panel->winId()), describeFrame(panel->geometry()),
                               describeFrame(windowGeometry(QString::number(panel->winId()))),
                               windowUnderThePointer({{panel->winId(), QStringLiteral("the preview")},
                                   {WId(field.window().toULongLong()), app}}),
                               watch.pressesSeen())));
    }

    // Another app's window, where the user selects a line meanwhile.
    TextTargetApp m_other;
    TargetEditor m_otherEditor {m_other, false};
    std::optional<QString> m_leftBeforeReplace;
    std::shared_ptr<FixSession> m_previewed;
};

} // namespace scrivlet::test
