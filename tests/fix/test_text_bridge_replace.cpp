// Writing a result back over the scriptable desktop: bringing the app back, restoring the
// selection, the accessibility write and its fallbacks, and the paste with the user's clipboard
// put back once the target has taken the text.
#include "fix/TextBridgeScene.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

const QString result = QStringLiteral("the");

// Ctrl and `key`, as one synthetic stroke.
FakeKeyboard::PostedKey withControl(NativeKey key)
{
    return {key, control};
}

// The app's answer to Ctrl+V, in place of the scene's; its other keys stay the scene's.
void onPaste(Scene& scene, const std::function<void()>& paste)
{
    scene.fetchesPaste = false;
    const auto sceneKeys = scene.fake.keyboard.onPost;
    scene.fake.keyboard.onPost = [sceneKeys, paste](const FakeKeyboard::PostedKey& key) {
        sceneKeys(key);
        if (key == withControl(layoutV))
            paste();
    };
}

// Where the made-up layout puts the space bar and Backspace.
constexpr NativeKey tkSpace = 35;
constexpr NativeKey tkBackSpace = 36;

// Tk's text widget with "Fix teh text" and "teh" selected, as its bindings on X11 behave: Ctrl+C
// copies the selection; a typed character takes the selection's place when the cursor is in it or
// at one of its ends, and goes in at the cursor otherwise; Backspace takes out a selection the
// cursor is in, else the character before the cursor; Ctrl+V puts the clipboard's text in at the
// cursor and keeps the selection. It offers its selection as the primary selection, and, while
// `answersAfterKeys` is false, leaves that question unanswered once it has been sent a key.
struct TkText
{
    TkText(Scene& scene, qsizetype cursor)
        : scene(scene)
        , insert(cursor)
    {
        scene.fake.keyboard.setKeyForLetter(U' ', tkSpace);
        scene.fake.keyboard.setBackSpaceKey(tkBackSpace);
        scene.fetchesPaste = false;
        offer();
        scene.fake.keyboard.onPost = [this](const FakeKeyboard::PostedKey& key) { press(key); };
    }

    bool cursorInSelection() const
    {
        return selectionStart < selectionEnd && insert >= selectionStart && insert <= selectionEnd;
    }

    void deleteRange(qsizetype start, qsizetype end)
    {
        text.remove(start, end - start);
        const auto moved = [start, end](qsizetype at) {
            return at <= start ? at : at >= end ? at - (end - start) : start;
        };
        insert = moved(insert);
        selectionStart = moved(selectionStart);
        selectionEnd = moved(selectionEnd);
    }

    void insertAtCursor(const QString& inserted)
    {
        const qsizetype at = insert;
        const qsizetype length = inserted.size();
        text.insert(at, inserted);
        // The selection grows only by text put between two of its characters; what follows the
        // insertion moves on.
        if (selectionStart < at && at < selectionEnd) {
            selectionEnd += length;
        } else if (at <= selectionStart) {
            selectionStart += length;
            selectionEnd += length;
        }
        insert = at + length;
    }

    void press(const FakeKeyboard::PostedKey& key)
    {
        if (key == FakeKeyboard::PostedKey {layoutC, control} && selectionStart < selectionEnd) {
            scene.fake.clipboard.writeFromElsewhere(
                {{{QStringLiteral("text/plain"), text.mid(selectionStart, selectionEnd - selectionStart).toUtf8()}}});
        } else if (key == FakeKeyboard::PostedKey {tkSpace, 0}) {
            if (cursorInSelection())
                deleteRange(selectionStart, selectionEnd);
            insertAtCursor(QStringLiteral(" "));
            keysHandled = true;
        } else if (key == FakeKeyboard::PostedKey {tkBackSpace, 0}) {
            if (cursorInSelection())
                deleteRange(selectionStart, selectionEnd);
            else if (insert > 0)
                deleteRange(insert - 1, insert);
        } else if (key == FakeKeyboard::PostedKey {layoutV, control}) {
            QTimer::singleShot(20, &scene.fake.clipboard, [this] {
                insertAtCursor(scene.fake.clipboard.text().value_or(QString()));
                scene.fake.clipboard.fetchTransientText();
                offer();
            });
        }
        offer();
    }

    void offer()
    {
        scene.fake.clipboard.selectionUnanswered = keysHandled && !answersAfterKeys;
        scene.fake.clipboard.offeredSelection = selectionStart < selectionEnd
            ? std::optional(text.mid(selectionStart, selectionEnd - selectionStart))
            : std::nullopt;
    }

    Scene& scene;
    QString text = QStringLiteral("Fix teh text");
    qsizetype selectionStart = 4;
    qsizetype selectionEnd = 7;
    qsizetype insert;
    bool answersAfterKeys = true;
    bool keysHandled = false;
};

} // namespace

Q_DECLARE_METATYPE(scrivlet::ReplaceOutcome::Kind)
Q_DECLARE_METATYPE(scrivlet::TextRange)
Q_DECLARE_METATYPE(scrivlet::testing::ReplaceResult)
Q_DECLARE_METATYPE(QList<std::optional<scrivlet::TextRange>>)
Q_DECLARE_METATYPE(QList<scrivlet::FakeKeyboard::PostedKey>)

class TestTextBridgeReplace : public QObject
{
    Q_OBJECT

private:
    // The field's selection as captured, the scene ready to write back into it.
    static TextCapture captureSelection(Scene& scene)
    {
        const CaptureResult captured = scene.capture(false);
        return captured && captured->hasValue() ? captured->value() : TextCapture();
    }

    // The field's selection read by copying it (the bus gives no selection), as the scene's app
    // still has it.
    static TextCapture copySelection(Scene& scene)
    {
        scene.field->selectionReadable = false;
        scene.copies = QStringLiteral("teh");
        return captureSelection(scene);
    }

    // A capture whose write-back sends `stroke` first: "select-all" (a whole field that refuses
    // the range), "copied" (a selection read by copying, looked at by copying again), "bus" (a
    // selection on the bus, pasted over right after the look), "tk" (an app whose paste only
    // inserts, read by copying: the space typed over its selection).
    static TextCapture captureBefore(Scene& scene, const QString& stroke)
    {
        if (stroke == u"select-all") {
            scene.field->selection = TextRange {3, 0};
            const CaptureResult captured = scene.capture(true);
            scene.field->acceptsSelectedRange = false;
            return captured && captured->hasValue() ? captured->value() : TextCapture();
        }
        if (stroke == u"bus")
            return captureSelection(scene);
        if (stroke == u"tk")
            scene.fake.workspace.front->processId = 0;
        return copySelection(scene);
    }

private slots:
    void ownTextViewIsWrittenDirectlyWithTheRangeClamped()
    {
        QWidget window;
        auto* line = new QLineEdit(&window);
        line->setText(QStringLiteral("Hello wrold"));
        line->setSelection(6, 5);
        QVERIFY(showWithFocus(window, *line));

        Scene scene;
        scene.fake.workspace.front = scene.fake.workspace.own;
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(capture.text, QStringLiteral("wrold"));
        // The text has become shorter since.
        line->setText(QStringLiteral("Hello wr"));

        QCOMPARE(scene.replace(capture, QStringLiteral("world"), true), writtenInPlace);
        QCOMPARE(line->text(), QStringLiteral("Hello world"));
        QVERIFY(scene.fake.workspace.activations().isEmpty());
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
    }

    void appAlreadyInFrontIsNotActivated()
    {
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(scene.replace(capture, result, true), writtenWithoutUndo);
        QVERIFY(scene.fake.workspace.activations().isEmpty());
        QCOMPARE(scene.field->text, QStringLiteral("Fix the text"));
    }

    void appIsBroughtBackBeforeWriting()
    {
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        scene.fake.workspace.front = RunningApplication {QStringLiteral("other"), QStringLiteral("Other"), 99, 9};
        // The window manager takes a moment.
        scene.fake.workspace.onActivate = [&scene](const RunningApplication& application) {
            QTimer::singleShot(
                40, &scene.fake.clipboard, [&scene, application] { scene.fake.workspace.front = application; });
        };
        QCOMPARE(scene.replace(capture, result, true), writtenWithoutUndo);
        QCOMPARE(scene.fake.workspace.activations(), QList<RunningApplication> {editor});
        QCOMPARE(scene.field->text, QStringLiteral("Fix the text"));
    }

    void appThatNeverComesBackGetsTheTextOnTheClipboard()
    {
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        scene.fake.workspace.front.reset();
        scene.fake.workspace.onActivate = [](const RunningApplication&) {};
        QCOMPARE(
            scene.replace(capture, result, true), ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Stranded)));
        const ClipboardSnapshot plain {{{QStringLiteral("text/plain"), result.toUtf8()}}};
        QCOMPARE(scene.fake.clipboard.contents(), plain);
        QVERIFY(!scene.fake.clipboard.holdsTransientText());
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.field->text, QStringLiteral("Fix teh text"));
    }

    void wholeFieldIsSelectedBeforeWriting_data()
    {
        QTest::addColumn<bool>("valueReadable");
        QTest::addColumn<bool>("rangeAccepted");
        QTest::newRow("the field as captured") << true << true;
        QTest::newRow("no value now: the captured text's length") << false << true;
        QTest::newRow("range refused: Ctrl+A") << true << false;
    }

    void wholeFieldIsSelectedBeforeWriting()
    {
        QFETCH(bool, valueReadable);
        QFETCH(bool, rangeAccepted);
        Scene scene;
        scene.field->selection = TextRange {3, 0};
        const CaptureResult captured = scene.capture(true);
        QVERIFY(captured && captured->hasValue());
        const TextCapture capture = captured->value();
        QVERIFY(capture.wholeField);

        if (!valueReadable)
            scene.field->text.reset();
        scene.field->acceptsSelectedRange = rangeAccepted;
        QVERIFY(scene.replace(capture, QStringLiteral("Fixed."), true));
        QCOMPARE(scene.field->selectedRangeWrites.value(0), (TextRange {0, 12}));
        QCOMPARE(scene.fake.keyboard.posted().startsWith(withControl(layoutA)), !rangeAccepted);
        if (valueReadable && rangeAccepted)
            QCOMPARE(scene.field->text, QStringLiteral("Fixed."));
    }

    // What the user did in the field while the model worked: in a field that reads as captured
    // the captured text is selected again and replaced; in a changed one only a selection of
    // exactly the captured text is. Otherwise nothing is written and no key is sent.
    void onlyTheCapturedTextIsReplacedOverTheBus_data()
    {
        QTest::addColumn<QString>("textNow");
        QTest::addColumn<TextRange>("selectionNow");
        QTest::addColumn<bool>("preferAccessibility");
        QTest::addColumn<QString>("expected");
        const QString unchanged = QStringLiteral("Fix teh text");
        for (const bool bus : {true, false}) {
            const char* way = bus ? "written over the bus" : "pasted";
            QTest::addRow("a click in the line, %s", way)
                << unchanged << TextRange {6, 0} << bus << QStringLiteral("Fix the text");
            QTest::addRow("another word selected, %s", way)
                << unchanged << TextRange {8, 4} << bus << QStringLiteral("Fix the text");
            QTest::addRow("typed in the line, %s", way)
                << QStringLiteral("Fix teh ok text") << TextRange {11, 0} << bus << QStringLiteral("Fix teh ok text");
            QTest::addRow("typed, then another word selected, %s", way)
                << QStringLiteral("Fix teh ok text") << TextRange {11, 4} << bus << QStringLiteral("Fix teh ok text");
            QTest::addRow("typed, the captured text selected again, %s", way)
                << QStringLiteral("ok Fix teh text") << TextRange {7, 3} << bus << QStringLiteral("ok Fix the text");
        }
    }

    void onlyTheCapturedTextIsReplacedOverTheBus()
    {
        QFETCH(QString, textNow);
        QFETCH(TextRange, selectionNow);
        QFETCH(bool, preferAccessibility);
        QFETCH(QString, expected);
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(capture.source, TextCapture::Source::Accessibility);
        scene.field->text = textNow;
        scene.field->selection = selectionNow;
        const bool replaced = expected != textNow;

        QCOMPARE(scene.replace(capture, result, preferAccessibility),
            !replaced                 ? ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged))
                : preferAccessibility ? writtenWithoutUndo
                                      : writtenInPlace);
        QCOMPARE(scene.field->text, std::optional(expected));
        // The captured range is selected again where the field is as it was. Right before a
        // paste, a selection of the captured text in a changed field is selected afresh, from a
        // caret at its end, so that the app has a change to show; a write over the bus goes to the
        // range itself.
        QList<TextRange> reselections;
        if (textNow == u"Fix teh text")
            reselections = {TextRange {4, 3}};
        else if (replaced && !preferAccessibility)
            reselections = {TextRange {selectionNow.end(), 0}, selectionNow};
        QCOMPARE(scene.field->selectedRangeWrites, reselections);
        if (!replaced) {
            QVERIFY(scene.fake.keyboard.posted().isEmpty());
            QVERIFY(scene.field->selectedTextWrites.isEmpty());
            QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        }
    }

    // A whole field the user typed into while the model worked is not selected and replaced: that
    // would take their new words with it.
    void aWholeFieldTypedIntoIsLeftAlone()
    {
        Scene scene;
        scene.field->selection = TextRange {3, 0};
        const CaptureResult captured = scene.capture(true);
        QVERIFY(captured && captured->hasValue() && captured->value().wholeField);
        scene.field->text = QStringLiteral("Fix teh text, and more");
        scene.field->acceptsSelectedRange = false;
        QCOMPARE(scene.replace(captured->value(), QStringLiteral("Fixed."), true),
            ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged)));
        QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text, and more")));
        QVERIFY(scene.field->selectedRangeWrites.isEmpty());
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // The paste goes where the keyboard is: a capture read over the bus is pasted over only while
    // its field still has the focus. A click into another field of the app meanwhile (the subject
    // line beside a mail's body) would get the paste; a field whose window comes back to the front
    // says it has the focus a moment later (GTK 3), which is waited for.
    void aFieldWithoutTheFocusGetsNoPaste_data()
    {
        QTest::addColumn<int>("focusBackAfter"); // milliseconds; never when negative
        QTest::addColumn<bool>("pasted");
        QTest::newRow("another field took the focus") << -1 << false;
        QTest::newRow("the focus back a moment later") << 100 << true;
    }

    void aFieldWithoutTheFocusGetsNoPaste()
    {
        QFETCH(int, focusBackAfter);
        QFETCH(bool, pasted);
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(capture.source, TextCapture::Source::Accessibility);
        scene.field->focused = false;
        if (focusBackAfter >= 0) {
            QTimer::singleShot(focusBackAfter, &scene.fake.clipboard, [&scene] {
                scene.field->focused = true;
                emit scene.fake.accessibility.focusChanged();
            });
        }
        QCOMPARE(scene.replace(capture, result, false),
            pasted ? writtenInPlace : ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged)));
        QCOMPARE(
            scene.fake.keyboard.posted(), pasted ? QList {withControl(layoutV)} : QList<FakeKeyboard::PostedKey>());
        QCOMPARE(
            scene.field->text, std::optional(pasted ? QStringLiteral("Fix the text") : QStringLiteral("Fix teh text")));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // The captured range, selected again over the bus, is read back before anything is written
    // over it, whichever way the text goes. An app that refused it keeps what the user selected; a
    // selection the app shows a moment later (a browser) is waited for and replaced; one it does
    // not show in time is taken back to the user's caret, and nothing is written.
    void aSelectionMadeAgainIsReadBack_data()
    {
        QTest::addColumn<bool>("preferAccessibility");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("shownAfterReads");
        QTest::addColumn<ReplaceResult>("outcome");
        const ReplaceResult changed = ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
        const ReplaceResult notShown = ReplaceOutcome::of(ReplaceOutcome::Kind::NoAnswer);
        for (const bool bus : {true, false}) {
            const char* way = bus ? "written over the bus" : "pasted";
            QTest::addRow("refused, %s", way) << bus << false << 0 << changed;
            QTest::addRow("shown a moment later, %s", way)
                << bus << true << 3 << (bus ? writtenWithoutUndo : writtenInPlace);
            QTest::addRow("never shown, %s", way) << bus << true << -1 << notShown;
        }
    }

    void aSelectionMadeAgainIsReadBack()
    {
        QFETCH(bool, preferAccessibility);
        QFETCH(bool, accepted);
        QFETCH(int, shownAfterReads);
        QFETCH(ReplaceResult, outcome);
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        // A click in the line while the model worked.
        const TextRange usersCaret {6, 0};
        scene.field->selection = usersCaret;
        scene.field->acceptsSelectedRange = accepted;
        scene.field->selectionShownAfterReads = shownAfterReads;
        QCOMPARE(scene.replace(capture, result, preferAccessibility), outcome);
        const bool written = outcome->kind == ReplaceOutcome::Kind::Written;
        QCOMPARE(scene.field->text,
            std::optional(written ? QStringLiteral("Fix the text") : QStringLiteral("Fix teh text")));
        if (written)
            return;
        // Only the captured range was asked for, and the user's caret again where the app did not
        // show it.
        const QList<TextRange> asked = accepted ? QList {TextRange {4, 3}, usersCaret} : QList {TextRange {4, 3}};
        QCOMPARE(scene.field->selectedRangeWrites, asked);
        QCOMPARE(scene.field->selection, std::optional(usersCaret));
        QVERIFY(scene.field->selectedTextWrites.isEmpty());
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // A busy app may answer the capture's read of the selected text and not the read of its
    // range (each waits up to the bus's timeout), or answer the range of a selection that moved
    // in between. Such a range is not kept: the captured text's place is where the field holds
    // it once only, or the range read once more; where neither tells, only a selection of
    // exactly the captured text is replaced later. A click in the line meanwhile then never
    // gets the paste at its caret.
    void aCaptureWithoutItsRangeIsNeverTakenAsStillSelected_data()
    {
        QTest::addColumn<QString>("textBefore");
        QTest::addColumn<QList<std::optional<TextRange>>>("rangeAnswers");
        QTest::addColumn<bool>("preferAccessibility");
        QTest::addColumn<ReplaceResult>("outcome");
        QTest::addColumn<QString>("textAfter");
        const std::optional<TextRange> unanswered;
        const std::optional<TextRange> another = TextRange {8, 4};
        const ReplaceResult changed = ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
        for (const bool bus : {false, true}) {
            const char* way = bus ? "written over the bus" : "pasted";
            const ReplaceResult written = bus ? writtenWithoutUndo : writtenInPlace;
            QTest::addRow("range unanswered, the text once in the field, %s", way) << QStringLiteral(
                "Fix teh text") << QList {unanswered} << bus << written << QStringLiteral("Fix the text");
            QTest::addRow("another range answered, the text once in the field, %s", way) << QStringLiteral(
                "Fix teh text") << QList {another} << bus << written << QStringLiteral("Fix the text");
            QTest::addRow("range unanswered, the text twice, read again, %s", way) << QStringLiteral(
                "Fix teh teh text") << QList {unanswered} << bus << written << QStringLiteral("Fix the teh text");
            QTest::addRow("range unanswered twice, the text twice, %s", way)
                << QStringLiteral("Fix teh teh text") << QList {unanswered, unanswered} << bus << changed
                << QStringLiteral("Fix teh teh text");
            QTest::addRow("another range answered twice, the text twice, %s", way) << QStringLiteral(
                "Fix teh teh text") << QList {another, another} << bus << changed << QStringLiteral("Fix teh teh text");
        }
    }

    void aCaptureWithoutItsRangeIsNeverTakenAsStillSelected()
    {
        QFETCH(QString, textBefore);
        QFETCH(QList<std::optional<TextRange>>, rangeAnswers);
        QFETCH(bool, preferAccessibility);
        QFETCH(ReplaceResult, outcome);
        QFETCH(QString, textAfter);
        Scene scene;
        scene.field->text = textBefore;
        scene.field->rangeAnswers = rangeAnswers;
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(capture.source, TextCapture::Source::Accessibility);
        QCOMPARE(capture.text, QStringLiteral("teh"));
        // A click in the line while the model worked.
        scene.field->selection = TextRange {6, 0};
        QCOMPARE(scene.replace(capture, result, preferAccessibility), outcome);
        QCOMPARE(scene.field->text, std::optional(textAfter));
        if (outcome->kind != ReplaceOutcome::Kind::Written) {
            QVERIFY(scene.fake.keyboard.posted().isEmpty());
            QVERIFY(scene.field->selectedTextWrites.isEmpty());
            QCOMPARE(scene.field->selection, (std::optional(TextRange {6, 0})));
            QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        }
    }

    // A field that does not answer for its selection or its text right before the write cannot be
    // looked at: nothing is written on a guess, and the outcome says the app did not answer.
    void aFieldThatDoesNotAnswerGetsNothing_data()
    {
        QTest::addColumn<bool>("preferAccessibility");
        QTest::addColumn<bool>("rangeUnanswered");
        for (const bool bus : {false, true}) {
            const char* way = bus ? "written over the bus" : "pasted";
            QTest::addRow("its range unanswered, %s", way) << bus << true;
            QTest::addRow("its text unanswered, %s", way) << bus << false;
        }
    }

    void aFieldThatDoesNotAnswerGetsNothing()
    {
        QFETCH(bool, preferAccessibility);
        QFETCH(bool, rangeUnanswered);
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(capture.accessibleRange, (std::optional(TextRange {4, 3})));
        if (rangeUnanswered)
            scene.field->rangeAnswers = QList<std::optional<TextRange>>(100, std::nullopt);
        else
            scene.field->text.reset();
        QCOMPARE(scene.replace(capture, result, preferAccessibility),
            ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::NoAnswer)));
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QVERIFY(scene.field->selectedTextWrites.isEmpty());
        QVERIFY(scene.field->selectedRangeWrites.isEmpty());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // A browser tells the bus what its page showed last: a click the page has still to handle
    // does not show yet, and the captured text reads as selected. The paste's key would reach the
    // page after the click, and go in at its caret. The text is selected afresh right before the
    // key (from a caret at its end, so that the app has a change to show), and the page handles
    // that request after the click: once it shows the selection, the paste goes over it.
    void aClickTheAppHasNotShownYetIsHandledBeforeThePaste_data()
    {
        QTest::addColumn<int>("shownAfterReads");
        QTest::newRow("shown at once") << 0;
        QTest::newRow("shown a moment later") << 3;
    }

    void aClickTheAppHasNotShownYetIsHandledBeforeThePaste()
    {
        QFETCH(int, shownAfterReads);
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        scene.field->unshownSelection = TextRange {6, 0};
        scene.field->selectionShownAfterReads = shownAfterReads;
        QCOMPARE(scene.replace(capture, result, false), writtenInPlace);
        QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix the text")));
        QCOMPARE(scene.field->selectedRangeWrites, (QList {TextRange {7, 0}, TextRange {4, 3}}));
        QCOMPARE(scene.fake.keyboard.posted(), QList {withControl(layoutV)});
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // A click that reaches the app right before the paste's key, after the last look at its
    // field, moves the caret there, and the paste goes in at it. The field is read back after
    // every paste: "written" only with the captured text replaced. A paste that went in elsewhere
    // is taken out by one undo where the field keeps one, and the field, read again, is exactly
    // as it was: nothing was replaced, as the outcome says. Where no undo gives it back, the
    // outcome says the text went in at another place, and nothing else is sent.
    void aPasteThatWentInElsewhereIsNeverWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<ReplaceResult>("outcome");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QList<FakeKeyboard::PostedKey>>("keys");
        const QString atTheCaret = QStringLiteral("Fix tetheh text");
        QTest::newRow("taken back by one undo")
            << QStringLiteral("keeps an undo")
            << ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged))
            << QStringLiteral("Fix teh text") << QList {withControl(layoutV), withControl(layoutZ)};
        QTest::newRow("an undo that does not take it out")
            << QStringLiteral("ignores the undo") << ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Misplaced))
            << atTheCaret << QList {withControl(layoutV), withControl(layoutZ)};
        QTest::newRow("a field that keeps no undo (GTK 3)")
            << QStringLiteral("GTK 3") << ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Misplaced))
            << atTheCaret << QList {withControl(layoutV)};
    }

    void aPasteThatWentInElsewhereIsNeverWritten()
    {
        QFETCH(QString, field);
        QFETCH(ReplaceResult, outcome);
        QFETCH(QString, textAfter);
        QFETCH(QList<FakeKeyboard::PostedKey>, keys);
        Scene scene;
        if (field == u"GTK 3")
            scene.field->toolkit = WidgetToolkit {QStringLiteral("gtk"), QStringLiteral("3.24.38")};
        const TextCapture capture = captureSelection(scene);
        scene.clickAtTheKey = TextRange {6, 0};
        if (field == u"ignores the undo") {
            const auto sceneKeys = scene.fake.keyboard.onPost;
            scene.fake.keyboard.onPost = [&scene, sceneKeys](const FakeKeyboard::PostedKey& key) {
                if (key == withControl(layoutZ))
                    scene.beforeLastPaste.reset();
                sceneKeys(key);
            };
        }
        QCOMPARE(scene.replace(capture, result, false), outcome);
        QCOMPARE(scene.field->text, std::optional(textAfter));
        QCOMPARE(scene.fake.keyboard.posted(), keys);
        // The user's clipboard is back: it holds no fixed text to be pasted a second time.
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // A field that changed otherwise by the time the paste shows (the user typed there as well)
    // is not told as written, nor taken back on a guess.
    void aFieldThatChangedOtherwiseIsNotWritten()
    {
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        onPaste(scene, [&scene] {
            QTimer::singleShot(20, &scene.fake.clipboard, [&scene] {
                scene.fake.clipboard.fetchTransientText();
                scene.field->text = QStringLiteral("ok Fix the text");
                scene.field->selection = TextRange {3, 0};
            });
        });
        QCOMPARE(scene.replace(capture, result, false),
            ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::ChangedOtherwise)));
        QCOMPARE(scene.fake.keyboard.posted(), QList {withControl(layoutV)});
        QCOMPARE(scene.field->text, std::optional(QStringLiteral("ok Fix the text")));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // A busy page puts a paste in a while after it took the text: that is waited for. One that
    // has not put it in when the wait ends may still do so: the text waits on the clipboard, and
    // the outcome says it may still come, never that it was written or that it failed.
    void aPasteTheFieldShowsLateIsWaitedForOrSaidToBeOnItsWay_data()
    {
        QTest::addColumn<int>("putInAfter");
        QTest::addColumn<ReplaceResult>("outcome");
        QTest::newRow("a second after") << 1000 << writtenInPlace;
        QTest::newRow("after the wait") << int((TextBridge::pasteHold + TextBridge::pasteShownLimit).count()) + 1500
                                        << ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Pending));
    }

    void aPasteTheFieldShowsLateIsWaitedForOrSaidToBeOnItsWay()
    {
        QFETCH(int, putInAfter);
        QFETCH(ReplaceResult, outcome);
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        scene.putInAfter = putInAfter;
        QCOMPARE(scene.replace(capture, result, false), outcome);
        if (outcome == writtenInPlace) {
            QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix the text")));
            QCOMPARE(scene.fake.clipboard.contents(), scene.users);
            return;
        }
        QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
        QCOMPARE(scene.fake.clipboard.text(), std::optional(result));
        // It comes, in place, as the outcome said it might.
        QTRY_COMPARE_WITH_TIMEOUT(scene.field->text, std::optional(QStringLiteral("Fix the text")), generousTimeout);
    }

    // The field is looked at last of all, right before the key: after the user's clipboard is
    // saved and the keys are let go. Words typed while the paste waited for the keys are kept.
    void wordsTypedWhileThePasteWaitsAreKept()
    {
        Scene scene;
        const TextCapture capture = captureSelection(scene);
        scene.fake.keyboard.holdFor(3);
        QTimer::singleShot(0, &scene.fake.clipboard, [&scene] {
            scene.field->text = QStringLiteral("Fix teh ok text");
            scene.field->selection = TextRange {11, 0};
        });
        QCOMPARE(scene.replace(capture, result, false),
            ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged)));
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh ok text")));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // No synthetic key while the user holds a modifier or the shortcut's key past the wait for
    // their release: it would go out as another combination (Ctrl+Shift+C opens a browser's
    // inspector). Nothing is sent, the field and the clipboard stay as they are.
    void aKeyStillHeldSendsNoKey_data()
    {
        QTest::addColumn<QString>("due");
        QTest::newRow("the paste over the bus") << QStringLiteral("paste");
        QTest::newRow("the copy that looks at a copied selection") << QStringLiteral("copy");
        QTest::newRow("the select-all of a whole field") << QStringLiteral("select-all");
    }

    void aKeyStillHeldSendsNoKey()
    {
        QFETCH(QString, due);
        Scene scene;
        TextCapture capture;
        if (due == u"select-all") {
            scene.field->selection = TextRange {3, 0};
            const CaptureResult captured = scene.capture(true);
            QVERIFY(captured && captured->hasValue());
            capture = captured->value();
            scene.field->acceptsSelectedRange = false;
        } else {
            capture = due == u"copy" ? copySelection(scene) : captureSelection(scene);
        }
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();
        scene.fake.keyboard.holdFor(-1);
        QCOMPARE(
            scene.replace(capture, result, false), ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::KeysHeld)));
        QCOMPARE(scene.fake.keyboard.posted().size(), keysBefore);
        QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // A field on the bus that shows a caret alone has nothing selected, whatever a copy there
    // gives: Kate copies the whole line then, which may be just the captured text.
    void aCaretOnTheBusIsNoSelectionWhateverACopyGives()
    {
        Scene scene;
        const TextCapture capture = copySelection(scene);
        QVERIFY(capture.element);
        scene.field->selectionReadable = true;
        scene.field->selection = TextRange {6, 0};
        scene.copies = QStringLiteral("teh");
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();
        QCOMPARE(scene.replace(capture, result, false),
            ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged)));
        QCOMPARE(scene.fake.keyboard.posted().size(), keysBefore);
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // An app too busy to answer the copy in time answers later: the write-back was refused by
    // then, and the fixed text put on the clipboard, as the refusal says. The app's late copy
    // does not stay over it; a copy the user makes in another program ends the watch.
    void aLateAnswerToTheLookIsUndone_data()
    {
        QTest::addColumn<bool>("userCopiesElsewhereFirst");
        QTest::newRow("the app's late copy") << false;
        QTest::newRow("the user copied in another program first") << true;
    }

    void aLateAnswerToTheLookIsUndone()
    {
        QFETCH(bool, userCopiesElsewhereFirst);
        Scene scene;
        const TextCapture capture = copySelection(scene);
        scene.copies.reset();
        QCOMPARE(scene.replace(capture, result, false),
            ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged)));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        // What the toast then says is on the clipboard.
        scene.fake.clipboard.setText(result);
        const ClipboardSnapshot users {{{QStringLiteral("text/plain"), QByteArrayLiteral("copied elsewhere")}}};
        if (userCopiesElsewhereFirst)
            scene.fake.clipboard.writeFromElsewhere(users, editor.window + 1);
        const ClipboardSnapshot late {{{QStringLiteral("text/plain"), QByteArrayLiteral("teh")}}};
        scene.fake.clipboard.writeFromElsewhere(late, editor.window);
        const ClipboardSnapshot plain {{{QStringLiteral("text/plain"), result.toUtf8()}}};
        QCOMPARE(scene.fake.clipboard.contents(), userCopiesElsewhereFirst ? late : plain);
    }

    // A copied selection is copied again right before the paste, under the one saving of the
    // user's clipboard the paste uses too: the paste goes out only while the app still has the
    // captured text selected. Otherwise no key follows the copy and the user's clipboard is back.
    void aCopiedSelectionIsPastedOverOnlyWhileTheAppStillHasIt_data()
    {
        QTest::addColumn<std::optional<QString>>("copiesNow");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("still selected") << std::optional(QStringLiteral("teh")) << true;
        QTest::newRow("nothing selected (a click)") << std::optional<QString>() << false;
        QTest::newRow("another word selected") << std::optional(QStringLiteral("text")) << false;
        QTest::newRow("the captured text and more") << std::optional(QStringLiteral("teh text")) << false;
    }

    void aCopiedSelectionIsPastedOverOnlyWhileTheAppStillHasIt()
    {
        QFETCH(std::optional<QString>, copiesNow);
        QFETCH(bool, pasted);
        Scene scene;
        const TextCapture capture = copySelection(scene);
        QCOMPARE(capture.source, TextCapture::Source::Clipboard);
        scene.copies = copiesNow;
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();
        const int snapshotsBefore = scene.fake.clipboard.snapshots;

        QCOMPARE(scene.replace(capture, result, true),
            pasted ? writtenInPlace : ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged)));
        const QList<FakeKeyboard::PostedKey> keys
            = pasted ? QList {withControl(layoutC), withControl(layoutV)} : QList {withControl(layoutC)};
        QCOMPARE(scene.fake.keyboard.posted().mid(keysBefore), keys);
        QCOMPARE(
            scene.field->text, std::optional(pasted ? QStringLiteral("Fix the text") : QStringLiteral("Fix teh text")));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        QCOMPARE(scene.fake.clipboard.snapshots - snapshotsBefore, 1);
    }

    void accessibilityWriteOrPaste_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("preferAccessibility");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("written") << "applies" << true << false;
        QTest::newRow("written, effect unreadable") << "value unreadable" << true << false;
        QTest::newRow("acknowledged, nothing changed") << "ignored" << true << true;
        QTest::newRow("refused") << "refused" << true << true;
        QTest::newRow("accessibility not preferred") << "applies" << false << true;
        QTest::newRow("a copied selection") << "copied" << true << true;
    }

    void accessibilityWriteOrPaste()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, preferAccessibility);
        QFETCH(bool, pasted);
        Scene scene;
        if (scenario == u"copied") {
            scene.field->selectionReadable = false;
            scene.copies = QStringLiteral("teh");
        }
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(capture.text, QStringLiteral("teh"));
        if (scenario == u"value unreadable")
            scene.field->writeBehaviour = FakeElement::WriteBehaviour::AppliesUnreadably;
        if (scenario == u"ignored")
            scene.field->writeBehaviour = FakeElement::WriteBehaviour::IgnoredSilently;
        if (scenario == u"refused")
            scene.field->writeBehaviour = FakeElement::WriteBehaviour::Refused;

        const bool writtenThroughTheBus = preferAccessibility && scenario != u"copied";
        QCOMPARE(scene.replace(capture, result, preferAccessibility), pasted ? writtenInPlace : writtenWithoutUndo);
        QCOMPARE(scene.field->selectedTextWrites, writtenThroughTheBus ? QStringList {result} : QStringList {});
        QCOMPARE(scene.fake.keyboard.posted().endsWith(withControl(layoutV)), pasted);
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // One undo is promised for a paste only where the field's toolkit keeps an undo history: GTK
    // before 4 keeps none in its entries and text views. A field read by a copy and never found
    // may be one of those: it is promised none.
    void aPasteIsUndoableWhereTheFieldsToolkitKeepsAnUndo_data()
    {
        QTest::addColumn<bool>("fieldKnown");
        QTest::addColumn<std::optional<WidgetToolkit>>("toolkit");
        QTest::addColumn<bool>("undoable");
        const std::optional<WidgetToolkit> gtk3 = WidgetToolkit {QStringLiteral("gtk"), QStringLiteral("3.24.38")};
        QTest::newRow("no toolkit named") << true << std::optional<WidgetToolkit>() << true;
        QTest::newRow("GTK 3") << true << gtk3 << false;
        QTest::newRow("GTK 2") << true
                               << std::optional(WidgetToolkit {QStringLiteral("gtk"), QStringLiteral("2.24.33")})
                               << false;
        QTest::newRow("GTK, version unknown")
            << true << std::optional(WidgetToolkit {QStringLiteral("gtk"), QString()}) << false;
        QTest::newRow("GTK 4") << true << std::optional(WidgetToolkit {QStringLiteral("GTK"), QStringLiteral("4.8.3")})
                               << true;
        QTest::newRow("a GTK 3 field never found") << false << gtk3 << false;
        QTest::newRow("a field never found") << false << std::optional<WidgetToolkit>() << false;
    }

    void aPasteIsUndoableWhereTheFieldsToolkitKeepsAnUndo()
    {
        QFETCH(bool, fieldKnown);
        QFETCH(std::optional<WidgetToolkit>, toolkit);
        QFETCH(bool, undoable);
        Scene scene;
        scene.field->toolkit = toolkit;
        if (!fieldKnown) {
            // The app is not on the bus: its selection is copied.
            scene.fake.accessibility.applications.clear();
            scene.copies = QStringLiteral("teh");
        }
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(capture.element != nullptr, fieldKnown);
        QCOMPARE(scene.replace(capture, result, false), ReplaceResult(ReplaceOutcome::written(undoable)));
        QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix the text")));
    }

    // The user moved into a password field of the app before the text came back: no key goes
    // there (no select-all, no paste), and the text waits on the clipboard.
    void aPasswordFieldFocusedAtWriteBackGetsNoKey_data()
    {
        QTest::addColumn<bool>("wholeField");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("a paste over the selection") << false << true;
        QTest::newRow("a paste over the selection, the focus only announced") << false << false;
        QTest::newRow("a select-all of the whole field") << true << true;
    }

    void aPasswordFieldFocusedAtWriteBackGetsNoKey()
    {
        QFETCH(bool, wholeField);
        QFETCH(bool, confirmed);
        Scene scene;
        if (wholeField)
            scene.field->selection = TextRange {3, 0};
        const CaptureResult captured = scene.capture(wholeField);
        QVERIFY(captured && captured->hasValue());
        QCOMPARE(captured->value().wholeField, wholeField);

        auto password = element(AccessibleRole::PasswordField);
        password->process = editor.processId;
        password->focused = confirmed;
        scene.fake.accessibility.announced.insert(editor.processId, password);
        if (confirmed)
            scene.application->focus = password;
        scene.field->focused = false;
        // The field refuses to be selected over the bus: Ctrl+A would be next.
        scene.field->acceptsSelectedRange = false;

        QCOMPARE(scene.replace(captured->value(), result, false),
            ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Unconfirmed)));
        QCOMPARE(scene.fake.keyboard.posted(), QList<FakeKeyboard::PostedKey>());
        const ClipboardSnapshot plain {{{QStringLiteral("text/plain"), result.toUtf8()}}};
        QCOMPARE(scene.fake.clipboard.contents(), plain);
        QCOMPARE(scene.field->text, std::optional(QStringLiteral("Fix teh text")));
    }

    // Tk pastes at its cursor and keeps the selection, and tells nobody where its cursor is; a
    // typed character takes the selection's place when the cursor is in it or at one of its ends,
    // and goes in at the cursor otherwise. A space typed first tells which: the text then goes in
    // exactly where the selection was, or, with the cursor away from it (Tk's select-all and an
    // app's own selection may leave it anywhere), nothing stays changed and the words say why.
    void anAppWhosePasteOnlyInsertsGetsTheTextExactlyOverItsSelection_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<ReplaceResult>("outcome");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QList<NativeKey>>("keys");
        const QList<NativeKey> typedOver {layoutC, tkSpace, tkBackSpace, layoutV};
        QTest::newRow("the cursor at the selection's end")
            << 7 << true << writtenWithoutUndo << QStringLiteral("Fix the text") << typedOver;
        QTest::newRow("the cursor at its start")
            << 4 << true << writtenWithoutUndo << QStringLiteral("Fix the text") << typedOver;
        QTest::newRow("the cursor inside it")
            << 5 << true << writtenWithoutUndo << QStringLiteral("Fix the text") << typedOver;
        QTest::newRow("the cursor away from it")
            << 12 << true << ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::CursorElsewhere))
            << QStringLiteral("Fix teh text") << QList {layoutC, tkSpace, tkBackSpace};
        QTest::newRow("no answer after the space")
            << 7 << false << ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Unconfirmed))
            << QStringLiteral("Fix  text") << QList {layoutC, tkSpace, tkBackSpace};
    }

    void anAppWhosePasteOnlyInsertsGetsTheTextExactlyOverItsSelection()
    {
        QFETCH(int, cursor);
        QFETCH(bool, answers);
        QFETCH(ReplaceResult, outcome);
        QFETCH(QString, textAfter);
        QFETCH(QList<NativeKey>, keys);
        Scene scene;
        scene.fake.workspace.front->processId = 0;
        const TextCapture capture = copySelection(scene);
        QCOMPARE(capture.text, QStringLiteral("teh"));
        TkText tk(scene, cursor);
        tk.answersAfterKeys = answers;
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();

        QCOMPARE(scene.replace(capture, result, false), outcome);
        QCOMPARE(tk.text, textAfter);
        QList<NativeKey> sent;
        for (const FakeKeyboard::PostedKey& key : scene.fake.keyboard.posted().mid(keysBefore))
            sent.append(key.key);
        QCOMPARE(sent, keys);
        // The app answers once it has handled the space, however long that takes it.
        QCOMPARE(scene.fake.clipboard.selectionLimits.value(1), TextBridge::selectionAfterKeyLimit);
        if (outcome == ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Unconfirmed)))
            QCOMPARE(scene.fake.clipboard.text(), std::optional(result));
        else
            QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // Such an app that is busy when the text comes is given the time to say what it has selected;
    // one that still does not gets no paste on a guess.
    void aBusyAppThatKeepsItsSelectionGetsNoPaste()
    {
        Scene scene;
        scene.fake.workspace.front->processId = 0;
        const TextCapture capture = copySelection(scene);
        scene.fake.clipboard.selectionUnanswered = true;
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();
        QCOMPARE(
            scene.replace(capture, result, false), ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::NoAnswer)));
        QCOMPARE(scene.fake.clipboard.selectionLimits, QList {TextBridge::checkCopyLimit});
        QCOMPARE(scene.fake.keyboard.posted().size(), keysBefore);
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // A slow target takes the text a whole second after Ctrl+V: it still gets ours, and the
    // user's clipboard comes back a hold after that, not at the end of the longest wait.
    void slowTargetGetsThePastedTextThenTheUserTheirs()
    {
        Scene scene;
        const TextCapture copied = copySelection(scene);
        QSignalSpy changes(&scene.fake.clipboard, &Clipboard::changed);
        std::optional<bool> fetchedOurs;
        onPaste(scene, [&scene, &fetchedOurs] {
            QTimer::singleShot(1000, &scene.fake.clipboard, [&scene, &fetchedOurs] {
                fetchedOurs = scene.fake.clipboard.holdsTransientText() && scene.fake.clipboard.text() == result;
                scene.fake.clipboard.fetchTransientText();
            });
        });
        // Started before the bridge's own limits, so it fires first if it comes to that.
        bool limitReached = false;
        QTimer::singleShot(TextBridge::pasteFetchLimit + TextBridge::pasteHold, &scene.fake.clipboard,
            [&limitReached] { limitReached = true; });
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();

        QCOMPARE(scene.replace(copied, result, true), writtenInPlace);
        QCOMPARE(fetchedOurs, std::optional(true));
        QVERIFY(!limitReached);
        QCOMPARE(scene.fake.keyboard.posted().mid(keysBefore), (QList {withControl(layoutC), withControl(layoutV)}));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        QCOMPARE(changes.count(), 3); // the app's copy, ours, then the user's back
    }

    // A paste the app has not taken when the wait ends changed nothing there yet: the text is left
    // on the clipboard, plain, for the user to paste by hand, and the outcome says that a busy app
    // may still take it.
    void pasteNeverTakenLeavesTheTextOnTheClipboard()
    {
        Scene scene;
        const TextCapture copied = copySelection(scene);
        scene.fetchesPaste = false;
        std::optional<bool> oursAfterASecond;
        QTimer::singleShot(1000, &scene.fake.clipboard,
            [&scene, &oursAfterASecond] { oursAfterASecond = scene.fake.clipboard.holdsTransientText(); });
        QCOMPARE(scene.replace(copied, result, true), ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Pending)));
        QCOMPARE(oursAfterASecond, std::optional(true));
        const ClipboardSnapshot plain {{{QStringLiteral("text/plain"), result.toUtf8()}}};
        QCOMPARE(scene.fake.clipboard.contents(), plain);
        QVERIFY(!scene.fake.clipboard.holdsTransientText());
    }

    // An app that took the pasted text but whose field still reads as before on the bus has not
    // put it in: nothing is reported as written, the text waits on the clipboard, and the outcome
    // says that it may still come.
    void pasteThatLeavesTheFieldAsItWasIsUnconfirmed()
    {
        Scene scene;
        scene.pasteLands = false;
        const TextCapture capture = captureSelection(scene);
        QCOMPARE(
            scene.replace(capture, result, false), ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Pending)));
        QCOMPARE(scene.field->text, QStringLiteral("Fix teh text"));
        QCOMPARE(scene.fake.clipboard.text(), std::optional(result));
    }

    // A browser fetches the text more than once for one paste (for its page's paste event, then
    // to insert it), tens of milliseconds apart, and on a busy machine most of a second apart; it
    // inserts nothing when the clipboard changed hands in between. Every fetch gets ours, and the
    // user's clipboard comes back only after the fetches have stopped.
    void targetFetchingSeveralTimesGetsOursEachTime_data()
    {
        QTest::addColumn<QList<int>>("fetchesAfter");
        QTest::newRow("tens of milliseconds apart") << QList {30, 90, 150};
        QTest::newRow("a busy browser, most of a second apart") << QList {30, 830};
    }
    void targetFetchingSeveralTimesGetsOursEachTime()
    {
        QFETCH(QList<int>, fetchesAfter);
        Scene scene;
        const TextCapture copied = copySelection(scene);
        QList<std::optional<QString>> fetchedTexts;
        onPaste(scene, [&scene, &fetchedTexts, fetchesAfter] {
            for (const int after : fetchesAfter) {
                QTimer::singleShot(after, &scene.fake.clipboard, [&scene, &fetchedTexts] {
                    fetchedTexts.append(scene.fake.clipboard.text());
                    scene.fake.clipboard.fetchTransientText();
                });
            }
        });
        QCOMPARE(scene.replace(copied, result, true), writtenInPlace);
        QVERIFY2(fetchedTexts.size() == fetchesAfter.size(),
            "the user's clipboard came back before the target's last fetch of the paste");
        QCOMPARE(fetchedTexts, QList<std::optional<QString>>(fetchesAfter.size(), result));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // An app that reads every new clipboard owner's text on its own asks for ours as soon as it is
    // offered; a busy one is answered only after the paste's key. That read is no paste: when the
    // app ignores the key, the fixed text waits on the clipboard; when it pastes, its fetch for the
    // paste counts and the user's clipboard comes back.
    void aReadOfTheOfferItselfIsNoPaste_data()
    {
        QTest::addColumn<bool>("pastes");
        QTest::addColumn<ReplaceResult>("outcome");
        QTest::newRow("key ignored") << false << ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::Pending));
        QTest::newRow("pasted") << true << writtenInPlace;
    }
    void aReadOfTheOfferItselfIsNoPaste()
    {
        QFETCH(bool, pastes);
        QFETCH(ReplaceResult, outcome);
        Scene scene;
        const TextCapture copied = copySelection(scene);
        std::function<void()> readOnItsOwn;
        QObject reader;
        connect(&scene.fake.clipboard, &Clipboard::changed, &reader, [&scene, &readOnItsOwn] {
            if (scene.fake.clipboard.holdsTransientText() && !readOnItsOwn)
                readOnItsOwn = scene.fake.clipboard.askForTransientText();
        });
        bool read = false;
        onPaste(scene, [&scene, &readOnItsOwn, &read, pastes] {
            QTimer::singleShot(30, &scene.fake.clipboard, [&readOnItsOwn, &read] {
                readOnItsOwn();
                read = true;
            });
            if (pastes)
                QTimer::singleShot(60, &scene.fake.clipboard, [&scene] { scene.fake.clipboard.fetchTransientText(); });
        });
        QCOMPARE(scene.replace(copied, result, true), outcome);
        QVERIFY(read);
        const ClipboardSnapshot leftForTheUser {{{QStringLiteral("text/plain"), result.toUtf8()}}};
        QCOMPARE(scene.fake.clipboard.contents(), pastes ? scene.users : leftForTheUser);
    }

    // A paste over a clipboard that cannot be taken aside whole is not made: no key goes out, the
    // clipboard stays the user's, and the outcome says why.
    void anUnreadableClipboardGetsNoPaste()
    {
        Scene scene;
        const TextCapture copied = copySelection(scene);
        scene.fake.clipboard.unreadable = ClipboardReadFailure::NoAnswer;
        const std::uint64_t before = scene.fake.clipboard.changeCount();
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();
        QCOMPARE(scene.replace(copied, result, true),
            ReplaceResult(ReplaceOutcome::clipboardUnreadable(ClipboardReadFailure::NoAnswer)));
        QCOMPARE(scene.fake.keyboard.posted().size(), keysBefore);
        QCOMPARE(scene.fake.clipboard.changeCount(), before);
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // Every key goes to the window the text came from, looked at as the key is due: when the user
    // has moved to another window by then, it is not sent there. Nothing sent, the text waits on
    // the clipboard; a paste already made keeps its text, and the original stays beside it.
    void aKeyGoesOnlyToTheWindowTheTextCameFrom_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<ReplaceOutcome::Kind>("outcome");
        // Whether the look at the selection (Ctrl+C) and a space went out before.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("resultOnTheClipboard");
        QTest::newRow("the select-all of a whole field")
            << QStringLiteral("select-all") << ReplaceOutcome::Kind::KeyboardElsewhere << false << true;
        QTest::newRow("the look at a copied selection before the paste")
            << QStringLiteral("copied") << ReplaceOutcome::Kind::KeyboardElsewhere << false << true;
        QTest::newRow("Backspace and the paste after the space")
            << QStringLiteral("tk") << ReplaceOutcome::Kind::KeyboardElsewhere << true << true;
    }

    void aKeyGoesOnlyToTheWindowTheTextCameFrom()
    {
        QFETCH(QString, due);
        QFETCH(ReplaceOutcome::Kind, outcome);
        QFETCH(bool, typed);
        QFETCH(bool, resultOnTheClipboard);
        Scene scene;
        const TextCapture capture = captureBefore(scene, due);
        QCOMPARE(
            capture.source, due == u"select-all" ? TextCapture::Source::Accessibility : TextCapture::Source::Clipboard);
        std::optional<TkText> tk;
        if (due == u"tk")
            tk.emplace(scene, 7);
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();
        const std::uint64_t otherWindow = editor.window + 1;
        if (due == u"tk") {
            const auto types = scene.fake.keyboard.onPost;
            scene.fake.keyboard.onPost = [&scene, types, otherWindow](const FakeKeyboard::PostedKey& key) {
                types(key);
                if (key.key == tkSpace)
                    scene.fake.keyboard.focusedWindow = otherWindow;
            };
        } else {
            scene.fake.keyboard.focusedWindow = otherWindow;
        }

        QCOMPARE(scene.replace(capture, result, true), ReplaceResult(ReplaceOutcome::of(outcome)));
        const QList<FakeKeyboard::PostedKey> sent = typed
            ? QList {withControl(layoutC), FakeKeyboard::PostedKey {tkSpace, 0}}
            : QList<FakeKeyboard::PostedKey>();
        QCOMPARE(scene.fake.keyboard.posted().mid(keysBefore), sent);
        QCOMPARE(scene.fake.keyboard.withheld, 1);
        if (resultOnTheClipboard)
            QCOMPARE(scene.fake.clipboard.text(), std::optional(result));
        else
            QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // A key of the stroke pressed between the last look at the keys and the stroke (the user
    // typing as the fix lands): the display server would drop the stroke's press of it, so the
    // stroke is kept back. Before anything in the app changed, it waits for the key and goes out,
    // or nothing is sent, the clipboard is the user's, and the words say a key was held, never that
    // another window took the keyboard. The paste right after the look at the field over the bus
    // does not wait (the look must stay right before it). Once Tk's space is in, Backspace and the
    // paste wait for their keys.
    void aKeyDownAtAStrokeIsWaitedForOrToldAsHeld_data()
    {
        QTest::addColumn<QString>("due");
        // How many strokes went out before the one that finds its key down.
        QTest::addColumn<int>("strokesBefore");
        // Whether the key stays down past the wait for it.
        QTest::addColumn<bool>("heldOn");
        QTest::addColumn<ReplaceOutcome::Kind>("outcome");
        QTest::addColumn<QList<NativeKey>>("keys");
        QTest::addColumn<QString>("textAfter");
        const QString before = QStringLiteral("Fix teh text");
        const QString fixed = QStringLiteral("Fix the text");
        const auto written = ReplaceOutcome::Kind::Written;
        const auto keysHeld = ReplaceOutcome::Kind::KeysHeld;
        QTest::newRow("the select-all, the key let go")
            << QStringLiteral("select-all") << 0 << false << written << QList {layoutA} << result;
        QTest::newRow("the select-all, the key held on")
            << QStringLiteral("select-all") << 0 << true << keysHeld << QList<NativeKey>() << before;
        QTest::newRow("the look at a copied selection, the key let go")
            << QStringLiteral("copied") << 0 << false << written << QList {layoutC, layoutV} << fixed;
        QTest::newRow("the look at a copied selection, the key held on")
            << QStringLiteral("copied") << 0 << true << keysHeld << QList<NativeKey>() << before;
        QTest::newRow("the paste right after the look at the field on the bus")
            << QStringLiteral("bus") << 0 << false << keysHeld << QList<NativeKey>() << before;
        QTest::newRow("Tk's space") << QStringLiteral("tk") << 1 << false << keysHeld << QList {layoutC} << before;
        QTest::newRow("Tk's Backspace, the key let go")
            << QStringLiteral("tk") << 2 << false << written << QList {layoutC, tkSpace, tkBackSpace, layoutV} << fixed;
        QTest::newRow("Tk's paste, the key let go")
            << QStringLiteral("tk") << 3 << false << written << QList {layoutC, tkSpace, tkBackSpace, layoutV} << fixed;
        QTest::newRow("Tk's Backspace, the key held on")
            << QStringLiteral("tk") << 2 << true << ReplaceOutcome::Kind::Unconfirmed << QList {layoutC, tkSpace}
            << QStringLiteral("Fix   text");
    }

    void aKeyDownAtAStrokeIsWaitedForOrToldAsHeld()
    {
        QFETCH(QString, due);
        QFETCH(int, strokesBefore);
        QFETCH(bool, heldOn);
        QFETCH(ReplaceOutcome::Kind, outcome);
        QFETCH(QList<NativeKey>, keys);
        QFETCH(QString, textAfter);
        Scene scene;
        const TextCapture capture = captureBefore(scene, due);
        QVERIFY(!capture.text.isEmpty());
        std::optional<TkText> tk;
        if (due == u"tk")
            tk.emplace(scene, 7);
        FakeKeyboard& keyboard = scene.fake.keyboard;
        if (due == u"select-all") {
            const auto types = keyboard.onPost;
            keyboard.onPost = [&scene, types](const FakeKeyboard::PostedKey& key) {
                types(key);
                if (key == withControl(layoutA))
                    scene.field->selection = TextRange {0, 12};
            };
        }
        const qsizetype keysBefore = keyboard.posted().size();
        const auto keyDown = [&keyboard, heldOn] { keyboard.keyDownAtStrokes(heldOn ? -1 : 1, heldOn ? -1 : 1); };
        if (strokesBefore == 0) {
            keyDown();
        } else {
            const auto types = keyboard.onPost;
            keyboard.onPost
                = [&keyboard, types, keyDown, keysBefore, strokesBefore](const FakeKeyboard::PostedKey& key) {
                      types(key);
                      if (keyboard.posted().size() - keysBefore == strokesBefore)
                          keyDown();
                  };
        }

        const ReplaceResult replaced = scene.replace(capture, result, due == u"select-all");
        QVERIFY(replaced);
        QCOMPARE(replaced->kind, outcome);
        QVERIFY(keyboard.keptBackForKeyDown >= 1);
        QCOMPARE(keyboard.withheld, 0);
        QList<NativeKey> sent;
        for (const FakeKeyboard::PostedKey& key : keyboard.posted().mid(keysBefore))
            sent.append(key.key);
        QCOMPARE(sent, keys);
        QCOMPARE(tk ? std::optional(tk->text) : scene.field->text, std::optional(textAfter));
        if (outcome == ReplaceOutcome::Kind::Unconfirmed)
            QCOMPARE(scene.fake.clipboard.text(), std::optional(result));
        else
            QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    void terminalIsNeverWritten()
    {
        Scene scene;
        TextCapture fromTerminal;
        fromTerminal.source = TextCapture::Source::Terminal;
        fromTerminal.text = QStringLiteral("teh");
        fromTerminal.app = editor;
        QCOMPARE(scene.replace(fromTerminal, result, true),
            ReplaceResult(ReplaceOutcome::of(ReplaceOutcome::Kind::NotWritable)));
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    void clipboardWrittenByAnotherProgramIsLeftAlone()
    {
        Scene scene;
        const TextCapture copied = copySelection(scene);
        const ClipboardSnapshot managers {{{QStringLiteral("text/plain"), QByteArrayLiteral("a manager’s entry")}}};
        onPaste(scene, [&scene, managers] {
            QTimer::singleShot(20, &scene.fake.clipboard, [&scene, managers] {
                scene.fake.clipboard.fetchTransientText();
                scene.fake.clipboard.writeFromElsewhere(managers);
            });
        });
        QVERIFY(scene.replace(copied, result, true));
        QCOMPARE(scene.fake.clipboard.contents(), managers);
    }

    void pasteWaitsForTheShortcutsKeys()
    {
        Scene scene;
        const TextCapture copied = copySelection(scene);
        const qsizetype keysBefore = scene.fake.keyboard.posted().size();
        const int queriesBefore = scene.fake.keyboard.heldQueries();
        scene.fake.keyboard.holdFor(4);
        QVERIFY(scene.replace(copied, result, true));
        QVERIFY(scene.fake.keyboard.heldQueries() - queriesBefore >= 5);
        QCOMPARE(scene.fake.keyboard.posted().mid(keysBefore), (QList {withControl(layoutC), withControl(layoutV)}));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestTextBridgeReplace test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_text_bridge_replace.moc"
