// What a fix puts back when the user went on working while the model wrote: the real shortcut,
// the real text bridge and apps read both ways (Tk and Chromium without its renderer's
// accessibility by copying; Qt, GTK and Chromium with it over the accessibility bus, where a
// browser makes a selection a moment after it was asked for), a model on loopback that
// answers only once the user has clicked, selected or typed. Only the captured text is ever
// replaced; otherwise the field stays exactly as the user left it, the toast says so, the fixed
// text waits for the user and the original is in Recent Fixes.
#include "fix/WriteBackScene.h"
#include "palette/PreviewFooter.h"
#include "palette/PreviewView.h"
#include "ui/AccentButton.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QSignalSpy>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// "you" (offsets 27 to 30) is the word of the second line a double click selects.
const QString& text = twoLines;
const QString& reply = firstLineFixed;
const QString& refusal = selectionChanged;
constexpr int insideTheFirstLine = 6;
constexpr int insideTheSecondLinesWord = 28;
const EditorSelection theSecondLinesWord {27, 30};
const QString typed = QStringLiteral("ok ");

} // namespace

class TestWriteBackAfterTheUserMoved : public QObject
{
    Q_OBJECT

private:
    EditorApps m_apps;
    // Another app's window, where the user selects a line meanwhile.
    TextTargetApp m_other;
    TargetEditor m_otherEditor {m_other, false};
    WriteBackScene m_scene {reply};

    // Does what the user does while the model works, and waits until the app shows it.
    void act(const QString& action, Editor& field)
    {
        if (action == u"click in the line" || action == u"type in the line") {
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
            if (action == u"type in the line") {
                typeText(typed);
                const bool complete = QTest::qWaitFor(
                    [&field] { return field.read().value_or(QString()).contains(typed); }, generousTimeout);
                QVERIFY2(complete, qPrintable(QStringLiteral("the typed “ok ” did not show: ") + field.shown()));
            }
        } else if (action == u"select another word") {
            const std::optional<QPoint> point = field.point(insideTheSecondLinesWord);
            QVERIFY(point);
            click(*point, 2);
            const bool selected
                = QTest::qWaitFor([&field] { return field.selection() == theSecondLinesWord; }, generousTimeout);
            QVERIFY2(selected, qPrintable(QStringLiteral("the double click did not select “you”: ") + field.shown()));
        } else if (action == u"select a line in another window") {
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

private slots:
    void initTestCase()
    {
        QVERIFY(m_apps.start(m_scene.folder.path()));
        QVERIFY(m_other.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));
        QVERIFY(m_scene.start());
    }

    // A row that failed half-way leaves no preview or run behind for the next.
    void cleanup() { m_scene.cleanUp(); }

    void cleanupTestCase() { m_scene.stop(); }

    void onlyTheCapturedTextIsReplaced_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("preview");
        // Whether the captured text is still there, selected, when the model has answered.
        QTest::addColumn<bool>("replaced");
        for (const char* app : {"Tk", "Chromium", "Chromium on the bus", "Qt", "GTK"}) {
            const bool copied = app == QByteArrayView("Tk") || app == QByteArrayView("Chromium");
            QTest::addRow("%s, nothing done meanwhile", app) << app << "" << false << true;
            // Over the bus the captured range is selected again in the field as it was.
            QTest::addRow("%s, a click in the line", app) << app << "click in the line" << false << !copied;
            QTest::addRow("%s, another word selected", app) << app << "select another word" << false << !copied;
            // Tk lets its selection go when another app takes the primary selection.
            QTest::addRow("%s, a line selected in another window", app)
                << app << "select a line in another window" << false << (app != QByteArrayView("Tk"));
            QTest::addRow("%s, typed in the line", app) << app << "type in the line" << false << false;
            QTest::addRow("%s, preview: a click in the line, then Replace", app)
                << app << "click in the line" << true << !copied;
        }
    }

    void onlyTheCapturedTextIsReplaced()
    {
        QFETCH(QString, app);
        QFETCH(QString, action);
        QFETCH(bool, preview);
        QFETCH(bool, replaced);
        Editor& field = m_apps.editor(app);
        QVERIFY(field.prepare(text, 0, int(firstLine.size())));
        AppState& state = *m_scene.state;
        DesktopFixPipeline& pipeline = m_scene.pipeline;
        state.prefs().setReplaceMode(preview ? ReplaceMode::Preview : ReplaceMode::Instant);
        Desktop& desktop = Desktop::system();
        desktop.clipboard.setText(usersClipboard);
        const qsizetype recordsBefore = state.history().records().size();

        const QString notAsked = m_scene.pressShortcutUntilTheModelIsAsked(field);
        QVERIFY2(notAsked.isEmpty(), qPrintable(notAsked));
        // The selection is read and the model asked: the user goes on meanwhile.
        QCOMPARE(pipeline.coordinator->session()->capture().text, firstLine);
        if (!preview) {
            act(action, field);
            if (QTest::currentTestFailed())
                return;
        }
        std::optional<QString> leftByTheUser = field.read();
        QVERIFY(leftByTheUser);
        m_scene.answer();

        if (preview) {
            QTRY_VERIFY_WITH_TIMEOUT(pipeline.coordinator->session()
                    && pipeline.coordinator->session()->phase() == FixSession::Phase::done(),
                generousTimeout);
            const std::shared_ptr<FixSession> session = pipeline.coordinator->session();
            QTRY_VERIFY_WITH_TIMEOUT(pipeline.panels->isPreviewVisible(), generousTimeout);
            // The preview takes the keyboard when the result is in; the user clicks in the line
            // (the app has it again), then on the preview's Replace.
            QTRY_VERIFY_WITH_TIMEOUT(pipeline.panels->previewPanel()->isActiveWindow(), generousTimeout);
            act(action, field);
            if (QTest::currentTestFailed())
                return;
            leftByTheUser = field.read();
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
                qPrintable(
                    QStringLiteral("Replace did not hear the click at %1,%2 (the preview, window %3, at %4, %5 on "
                                   "the screen): under the pointer is %6, the preview saw %7")
                        .arg(onReplace.x())
                        .arg(onReplace.y())
                        .arg(QString::number(panel->winId()), describeFrame(panel->geometry()),
                            describeFrame(windowGeometry(QString::number(panel->winId()))),
                            windowUnderThePointer({{panel->winId(), QStringLiteral("the preview")},
                                {WId(field.window().toULongLong()), app}}),
                            watch.pressesSeen())));
            if (!replaced) {
                // The result waits in the preview, which says why.
                QTRY_VERIFY2_WITH_TIMEOUT(session->writeBackRefusal() == refusal,
                    qPrintable(
                        QStringLiteral("no refusal after Replace (it says “%1”, %2, the toast “%3”); the app shows ")
                            .arg(session->writeBackRefusal().value_or(QStringLiteral("nothing")),
                                pipeline.coordinator->isReplacing() ? QStringLiteral("still replacing")
                                                                    : QStringLiteral("not replacing"),
                                m_scene.feedback.last)
                        + field.shown()),
                    generousTimeout);
                QTRY_VERIFY_WITH_TIMEOUT(pipeline.panels->isPreviewVisible(), generousTimeout);
                auto* shown = pipeline.panels->previewPanel()->findChild<PreviewView*>();
                QVERIFY(shown);
                QCOMPARE(shown->statusText(), refusal);
                QCOMPARE(field.read().value_or(QStringLiteral("(unreadable)")), *leftByTheUser);
                QCOMPARE(desktop.clipboard.text(), std::optional(usersClipboard));
                QVERIFY(!state.history().records().first().replaced);
                QCOMPARE(state.history().records().first().original, firstLine);
                pipeline.coordinator->closePreview(true);
                return;
            }
        }
        QVERIFY2(m_scene.waitForTheEnd(recordsBefore),
            qPrintable(QStringLiteral("the run did not end; the app shows ") + field.shown()));
        const FixRecord record = state.history().records().first();
        QCOMPARE(record.original, firstLine);
        if (!replaced) {
            // Nothing in the app changed, and no key followed the look at its selection.
            QCOMPARE(field.read().value_or(QStringLiteral("(unreadable)")), *leftByTheUser);
            QCOMPARE(m_scene.feedback.last, refusal + QStringLiteral(" · ") + onTheClipboard);
            QVERIFY(!record.replaced);
            QCOMPARE(desktop.clipboard.text(), std::optional(reply));
            return;
        }
        QVERIFY2(record.replaced, qPrintable(m_scene.feedback.last));
        const QString fixed = reply + text.mid(firstLine.size());
        QTRY_VERIFY2_WITH_TIMEOUT(
            field.read() == std::optional(fixed), qPrintable(m_scene.notShownIn(field)), generousTimeout);
        QVERIFY2(
            m_scene.feedback.last.startsWith(QStringLiteral("Done: ")) || m_scene.feedback.last.startsWith(u"Fixed"),
            qPrintable(m_scene.feedback.last));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.clipboard.text(), std::optional(usersClipboard), generousTimeout);
        if (action == u"select a line in another window")
            QCOMPARE(m_other.text(QStringLiteral("editor")), std::optional(QStringLiteral("a line of another app")));
        // One Ctrl+Z is promised only where it gives the original back.
        if (m_scene.feedback.last.endsWith(QStringLiteral("Ctrl+Z to undo"))) {
            pressKeys(QStringLiteral("ctrl+z"));
            QTRY_COMPARE_WITH_TIMEOUT(field.read(), std::optional(text), generousTimeout);
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestWriteBackAfterTheUserMoved test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_write_back_after_the_user_moved_desktop.moc"
