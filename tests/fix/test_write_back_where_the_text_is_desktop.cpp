// A fix goes back only where the captured text is, in the apps that make that hard: a window with
// two fields (a click into the other one meanwhile), an editor that copies its whole line when
// nothing is selected and is on the bus (as Kate does), Tk (its paste goes in at a cursor it tells
// nobody of; a busy spell when the result comes), Chromium busy as the result comes, and a user
// who holds Shift as it comes. The real shortcut, text bridge and coordinator, a model on
// loopback. Each row ends with the text replaced exactly, or untouched with words that say why
// and the clipboard holding what they say.
#include "fix/WriteBackScene.h"

#include <QApplication>
#include <QJsonArray>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

const QString& text = twoLines;
const QString fixedText = QStringLiteral("The meeting is at noon\nSee you there");
const QString keyHeld = QStringLiteral("A key was held down, so nothing was replaced");

} // namespace

class TestWriteBackWhereTheTextIs : public QObject
{
    Q_OBJECT

private:
    EditorApps m_apps;
    TextTargetApp& m_qt = m_apps.qt;
    TextTargetApp& m_gtk = m_apps.gtk;
    TextTargetApp& m_tk = m_apps.tk;
    TargetEditor& m_tkEditor = m_apps.tkEditor;
    // Copies its line when nothing is selected, and announces another element after its editor.
    TextTargetApp m_lineCopier;
    TargetEditor m_lineCopierEditor {m_lineCopier, false};
    WriteBackScene m_scene {firstLineFixed};

    // The run's end, the field as `expected` (its fix or the user's text), and, when nothing was
    // replaced, the toast and the clipboard as the words say.
    void checkTheEnd(Editor& field, qsizetype recordsBefore, const QString& expected, const QString& refusal)
    {
        QVERIFY2(m_scene.waitForTheEnd(recordsBefore),
            qPrintable(QStringLiteral("the run did not end; the app shows ") + field.shown()));
        const FixRecord record = m_scene.state->history().records().first();
        Desktop& desktop = Desktop::system();
        if (!refusal.isEmpty()) {
            QCOMPARE(m_scene.feedback.last, refusal + QStringLiteral(" · ") + onTheClipboard);
            QCOMPARE(field.read().value_or(QStringLiteral("(unreadable)")), expected);
            QVERIFY(!record.replaced);
            QCOMPARE(desktop.clipboard.text(), std::optional(record.result));
            return;
        }
        QVERIFY2(record.replaced, qPrintable(m_scene.feedback.last));
        QTRY_VERIFY2_WITH_TIMEOUT(
            field.read() == std::optional(expected), qPrintable(m_scene.notShownIn(field)), generousTimeout);
        QVERIFY2(m_scene.feedback.last.startsWith(u"Fixed"), qPrintable(m_scene.feedback.last));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.clipboard.text(), std::optional(usersClipboard), generousTimeout);
    }

    // Whether `target`'s window has a focused text area on the bus that holds `contents`.
    static bool focusedEditorHolds(const TextTargetApp& target, const QString& contents)
    {
        RunningApplication application;
        application.processId = target.processId();
        const AccessibleElementPointer app = Desktop::system().accessibility.applicationElement(application);
        const AccessibleElementPointer window = app ? app->focusedWindow() : nullptr;
        QList<AccessibleElementPointer> queue;
        if (window)
            queue.append(window);
        for (qsizetype index = 0; index < queue.size() && index < 200; ++index) {
            AccessibleElement& element = *queue[index];
            if (element.role() == AccessibleRole::TextArea && element.isFocused() == true)
                return element.value() == contents;
            queue.append(element.children());
        }
        return false;
    }

    // Prepares `field` and presses the shortcut; the number of records before.
    qsizetype startFix(Editor& field, const QString& contents, int start, int end)
    {
        m_scene.state->prefs().setReplaceMode(ReplaceMode::Instant);
        Desktop::system().clipboard.setText(usersClipboard);
        if (!field.prepare(contents, start, end))
            return -1;
        const qsizetype recordsBefore = m_scene.state->history().records().size();
        const QString notAsked = m_scene.pressShortcutUntilTheModelIsAsked(field);
        if (!notAsked.isEmpty()) {
            qWarning() << notAsked;
            return -1;
        }
        return recordsBefore;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_apps.start(m_scene.folder.path()));
        QVERIFY(m_lineCopier.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET), {QStringLiteral("--copies-lines")}));
        QVERIFY(m_scene.start());
    }

    void cleanup()
    {
        xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
        m_scene.cleanUp();
    }

    void cleanupTestCase() { m_scene.stop(); }

    // A window with a body and a subject line: the body's first line selected, and while the
    // model works the user clicks into the subject. The paste would go there; nothing is sent.
    void aClickIntoAnotherFieldGetsNoPaste_data()
    {
        QTest::addColumn<QString>("app");
        QTest::newRow("Qt") << QStringLiteral("Qt");
        QTest::newRow("GTK") << QStringLiteral("GTK");
    }

    void aClickIntoAnotherFieldGetsNoPaste()
    {
        QFETCH(QString, app);
        TextTargetApp& target = app == u"Qt" ? m_qt : m_gtk;
        Editor& body = m_apps.editor(app);
        TargetEditor subject(target, false, QStringLiteral("line"));
        QVERIFY(target.set(QStringLiteral("line"), QStringLiteral("Subject line"), 0, 0));
        m_scene.setReply(firstLineFixed);
        const qsizetype recordsBefore = startFix(body, text, 0, int(firstLine.size()));
        QVERIFY(recordsBefore >= 0);

        const std::optional<QPoint> inTheSubject = target.point(0, QStringLiteral("line"));
        QVERIFY(inTheSubject);
        click(*inTheSubject, 1);
        QVERIFY2(QTest::qWaitFor(
                     [&subject] {
                         const std::optional<EditorSelection> now = subject.selection();
                         return now && now->isCaret();
                     },
                     generousTimeout),
            qPrintable(QStringLiteral("the click did not put a caret in the subject: ") + subject.shown()));
        QVERIFY2(QTest::qWaitFor(
                     [] {
                         const AccessibleElementPointer now = Desktop::system().accessibility.focusedElement();
                         return now && now->role() == AccessibleRole::TextField;
                     },
                     generousTimeout),
            "the subject line did not take the focus");
        m_scene.answer();

        checkTheEnd(body, recordsBefore, text, selectionChanged);
        QCOMPARE(subject.read(), std::optional(QStringLiteral("Subject line")));
    }

    // An editor on the bus whose Ctrl+C copies the whole line when nothing is selected, and
    // which announces another element as focused after its editor (Kate): its editor is read
    // over the bus. A caret is nothing selected (the whole field is taken where the user lets
    // it be, nothing otherwise), and a line selected, then left by a click or a key, is selected
    // again and replaced.
    void anEditorThatCopiesItsLineIsReadWhereItsCaretIs_data()
    {
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<bool>("wholeField");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        const QString lineFixed = firstLineFixed + QLatin1Char('\n');
        QTest::newRow("nothing selected, the caret inside a line") << 0 << false << QString() << QString() << text;
        QTest::newRow("nothing selected, the whole field taken") << 0 << true << QString() << fixedText << fixedText;
        QTest::newRow("a whole line with its break, then a click in it")
            << int(firstLine.size()) + 1 << true << QStringLiteral("click") << lineFixed << lineFixed + text.mid(23);
        QTest::newRow("a whole line with its break, then Left")
            << int(firstLine.size()) + 1 << true << QStringLiteral("Left") << lineFixed << lineFixed + text.mid(23);
    }

    void anEditorThatCopiesItsLineIsReadWhereItsCaretIs()
    {
        QFETCH(int, selectionEnd);
        QFETCH(bool, wholeField);
        QFETCH(QString, meanwhile);
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        Desktop& desktop = Desktop::system();
        desktop.clipboard.setText(usersClipboard);
        const int start = selectionEnd == 0 ? 6 : 0;
        QVERIFY(m_lineCopierEditor.prepare(text, start, std::max(start, selectionEnd)));
        // Its editor says on the bus that it has the focus and the text, its list's row
        // announced as focused after it.
        QVERIFY2(QTest::qWaitFor([this] { return focusedEditorHolds(m_lineCopier, text); }, generousTimeout),
            "the editor was not found focused on the bus");
        m_scene.setReply(reply);
        m_scene.state->prefs().setReplaceMode(ReplaceMode::Instant);
        m_scene.state->prefs().setEmptySelection(
            wholeField ? EmptySelectionBehavior::WholeField : EmptySelectionBehavior::Nothing);
        const qsizetype recordsBefore = m_scene.state->history().records().size();
        const QString notAsked = m_scene.pressShortcutUntilTheModelIsAsked(m_lineCopierEditor);
        m_scene.state->prefs().setEmptySelection(EmptySelectionBehavior::WholeField);
        if (reply.isEmpty()) {
            QCOMPARE(notAsked, QStringLiteral("after Ctrl+Alt+G the model was not asked: “Select some text first”"));
            QCOMPARE(m_lineCopierEditor.read(), std::optional(text));
            QCOMPARE(desktop.clipboard.text(), std::optional(usersClipboard));
            QCOMPARE(m_scene.state->history().records().size(), recordsBefore);
            return;
        }
        QVERIFY2(notAsked.isEmpty(), qPrintable(notAsked));
        const TextCapture& captured = m_scene.pipeline.coordinator->session()->capture();
        QCOMPARE(captured.source, TextCapture::Source::Accessibility);
        QCOMPARE(captured.text, selectionEnd == 0 ? text : firstLine + QLatin1Char('\n'));
        if (meanwhile == u"click") {
            const std::optional<QPoint> point = m_lineCopier.point(6);
            QVERIFY(point);
            click(*point, 1);
        } else if (!meanwhile.isEmpty()) {
            pressKeys(meanwhile);
        }
        QVERIFY2(QTest::qWaitFor(
                     [this] {
                         const std::optional<EditorSelection> now = m_lineCopierEditor.selection();
                         return now && now->isCaret();
                     },
                     generousTimeout),
            qPrintable(QStringLiteral("the selection did not go: ") + m_lineCopierEditor.shown()));
        m_scene.answer();
        checkTheEnd(m_lineCopierEditor, recordsBefore, expected, QString());
    }

    // Tk pastes at its cursor and keeps the selection; typed text takes the selection's place
    // when the cursor is in it or at one of its ends. Its select-all leaves the cursor where it
    // was, and an app's own selection may leave it anywhere: the text goes exactly over the
    // selection, or, with the cursor away from it, nothing changes. A busy spell as the result
    // comes is waited out, or, longer than the bridge waits, nothing is sent.
    void tkGetsTheTextOverItsSelectionOrNothing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("busyMilliseconds");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("its select-all, the cursor inside") << QStringLiteral("select-all") << 0 << true;
        QTest::newRow("the app's own selection, the cursor at the end")
            << QStringLiteral("cursor at the end") << 0 << false;
        QTest::newRow("busy for 0.9 s") << QString() << 900 << true;
        QTest::newRow("busy for 1.5 s") << QString() << 1500 << true;
        QTest::newRow("busy for 3 s") << QString() << 3000 << false;
    }

    void tkGetsTheTextOverItsSelectionOrNothing()
    {
        QFETCH(QString, situation);
        QFETCH(int, busyMilliseconds);
        QFETCH(bool, replaced);
        Desktop& desktop = Desktop::system();
        desktop.clipboard.setText(usersClipboard);
        m_scene.state->prefs().setReplaceMode(ReplaceMode::Instant);
        const bool selectAll = situation == u"select-all";
        if (selectAll) {
            // The cursor in the first line, then Tk's select-all key.
            QVERIFY(m_tkEditor.prepare(text, 6, 6));
            pressKeys(QStringLiteral("ctrl+slash"));
            QVERIFY2(QTest::qWaitFor(
                         [this] {
                             return m_tkEditor.selection() == EditorSelection {0, int(text.size()) + 1};
                         },
                         generousTimeout),
                qPrintable(QStringLiteral("Tk's select-all did not select it all: ") + m_tkEditor.shown()));
            m_scene.setReply(fixedText);
        } else {
            QVERIFY(m_tk.set(QStringLiteral("editor"), text, 0, int(firstLine.size())));
            if (situation == u"cursor at the end") {
                QVERIFY(m_tk.command({{"command", "set"}, {"field", "editor"}, {"text", text}, {"start", 0},
                    {"end", int(firstLine.size())}, {"insert", int(text.size())}}));
            }
            m_scene.setReply(firstLineFixed);
        }
        const qsizetype recordsBefore = m_scene.state->history().records().size();
        const QString notAsked = m_scene.pressShortcutUntilTheModelIsAsked(m_tkEditor);
        QVERIFY2(notAsked.isEmpty(), qPrintable(notAsked));
        const QString appName = m_scene.pipeline.coordinator->session()->capture().appName;
        if (busyMilliseconds > 0)
            QVERIFY(m_tk.command({{"command", "busy"}, {"milliseconds", busyMilliseconds}}));
        m_scene.answer();

        if (replaced) {
            // Tk's select-all takes its last line break along, which the widget keeps.
            checkTheEnd(m_tkEditor, recordsBefore,
                selectAll ? fixedText + QLatin1Char('\n') : firstLineFixed + text.mid(firstLine.size()), QString());
            return;
        }
        const QString refusal = busyMilliseconds > 0
            ? QStringLiteral("%1 didn’t answer in time, so nothing was replaced").arg(appName)
            : QStringLiteral("The cursor in %1 is away from your selection, so nothing was replaced").arg(appName);
        checkTheEnd(m_tkEditor, recordsBefore, text, refusal);
        // Once awake it is as the user left it, and the clipboard still holds what the words say.
        QCOMPARE(m_tkEditor.read(), std::optional(text));
        QCOMPARE(m_tkEditor.selection(), (EditorSelection {0, int(firstLine.size())}));
        QCOMPARE(desktop.clipboard.text(), std::optional(firstLineFixed));
    }

    // Chromium, read by copying, busy as the result comes (its page runs a script for a while):
    // a short spell is waited out. When the user also selected another word meanwhile and the
    // spell lasts longer than the bridge waits, nothing is sent; Chromium's late answer to the
    // look at its selection, a copy of that word, does not stay over the fixed text the words
    // promise on the clipboard.
    void chromiumBusyAsTheResultComes_data()
    {
        QTest::addColumn<bool>("anotherWord");
        QTest::addColumn<QString>("busyKey");
        QTest::newRow("busy for 1.5 s") << false << QStringLiteral("F9");
        QTest::newRow("another word selected, busy for 3 s") << true << QStringLiteral("F10");
    }

    void chromiumBusyAsTheResultComes()
    {
        QFETCH(bool, anotherWord);
        QFETCH(QString, busyKey);
        m_scene.setReply(firstLineFixed);
        const qsizetype recordsBefore = startFix(*m_apps.chromium, text, 0, int(firstLine.size()));
        QVERIFY(recordsBefore >= 0);
        Desktop& desktop = Desktop::system();
        if (anotherWord) {
            const std::optional<QPoint> point = m_apps.chromium->point(28);
            QVERIFY(point);
            click(*point, 2);
            QVERIFY2(QTest::qWaitFor(
                         [this] {
                             return m_apps.chromium->selection() == EditorSelection {27, 30};
                         },
                         generousTimeout),
                qPrintable(QStringLiteral("the double click did not select “you”: ") + m_apps.chromium->shown()));
        }
        const std::uint64_t changesBefore = desktop.clipboard.changeCount();
        pressKeys(busyKey);
        m_scene.answer();
        if (!anotherWord) {
            checkTheEnd(*m_apps.chromium, recordsBefore, firstLineFixed + text.mid(firstLine.size()), QString());
            return;
        }
        checkTheEnd(*m_apps.chromium, recordsBefore, text, selectionChanged);
        // The page awake again, its late copy of the word came and went.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return desktop.clipboard.changeCount() >= changesBefore + 3
                             && desktop.clipboard.text() == firstLineFixed;
                     },
                     generousTimeout),
            qPrintable(QStringLiteral("the clipboard holds “%1”")
                           .arg(desktop.clipboard.text().value_or(QStringLiteral("nothing")))));
        QCOMPARE(m_apps.chromium->read(), std::optional(text));
    }

    // The user holds Shift as the result comes: a key sent then would be another combination
    // (Ctrl+Shift+C opens a browser's inspector, Ctrl+Shift+V pastes differently). Nothing goes
    // out, nothing changes, and the words say why.
    void noKeyWhileTheUserHoldsShift_data()
    {
        QTest::addColumn<QString>("app");
        QTest::newRow("GTK, pasted over the bus") << QStringLiteral("GTK");
        QTest::newRow("Chromium, looked at by copying") << QStringLiteral("Chromium");
    }

    void noKeyWhileTheUserHoldsShift()
    {
        QFETCH(QString, app);
        Editor& field = m_apps.editor(app);
        m_scene.setReply(firstLineFixed);
        const qsizetype recordsBefore = startFix(field, text, 0, int(firstLine.size()));
        QVERIFY(recordsBefore >= 0);
        // The keys of the capture's own copy aside.
        if (app == u"GTK")
            QVERIFY(m_gtk.keys());
        if (app != u"GTK") {
            QVERIFY2(
                QTest::qWaitFor([this] { return m_apps.chromium->keys() == QStringList {QStringLiteral("ctrl+c")}; },
                    generousTimeout),
                qPrintable(QStringLiteral("the page did not tell of the capture's copy: ")
                    + m_apps.chromium->keys().join(QLatin1Char(' '))));
        }
        const qsizetype chromiumKeysBefore = app == u"GTK" ? 0 : 1;
        xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
        QVERIFY(QTest::qWaitFor([] { return Desktop::system().keyboard.isAnyHeld({}); }, generousTimeout));
        m_scene.answer();
        checkTheEnd(field, recordsBefore, text, keyHeld);
        xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
        if (app == u"GTK") {
            const std::optional<QJsonArray> keys = m_gtk.keys();
            QVERIFY(keys);
            QCOMPARE(*keys, QJsonArray());
        } else {
            QCOMPARE(m_apps.chromium->keys().mid(chromiumKeysBefore).join(QLatin1Char(' ')), QString());
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestWriteBackWhereTheTextIs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_write_back_where_the_text_is_desktop.moc"
