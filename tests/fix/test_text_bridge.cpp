// Reading the selection over the scriptable desktop: every way the focus, the selection and the
// clipboard can answer, and what the capture then records.
#include "fix/TextBridgeScene.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

using namespace scrivlet;
using namespace scrivlet::testing;
using namespace std::chrono_literals;

namespace {

// The process id, 88, is what ties things together here: browserWithoutFocus() gives it to the
// application element and uses it as that element's key in the fake bus, so that a lookup for the
// app in front ends at this element.
const RunningApplication chrome {QStringLiteral("google-chrome"), QStringLiteral("Google Chrome"), 88, 6};
// The key that copyWaitsForTheShortcutsKeys() presses as the grabbed shortcut and expects, after
// layoutC, in the list of keys the bridge last asked the keyboard about.
constexpr NativeKey shortcutKey = 45;

// Starts a copy without waiting for it: the coroutine runs up to its first suspension and goes on
// from the event loop, so `copied` and `bridge` must outlive it. The outer optional is filled when
// the copy has ended, the inner one says whether it brought any text. A caller therefore waits for
// the outer one first, and reads the inner one after.
QCoro::Task<> copyInto(std::optional<std::optional<QString>>& copied, TextBridge& bridge)
{
    // A clipboard the scene can read always.
    copied = (co_await bridge.copyViaClipboard(0, CancelToken())).value();
}

// What a capture must be: an error, or the fields that tell the kinds of capture apart.
struct Outcome
{
    // Once this is set, the test compares the kind of the error and returns, so the fields below
    // are not looked at.
    std::optional<CaptureError::Kind> error;
    TextCapture::Source source = TextCapture::Source::Accessibility;
    bool wholeField = false;
    QString text;
    // captureBranches() expects the scene's field for "field" and a null element for any other
    // string. ownTextView() ignores this and the anchor, as a widget's capture has its own checks
    // there.
    QString element; // "field", or "none"
    // The word is turned into a rectangle in captureBranches(), from what the field holds after
    // the capture. A word it does not know, "none" included, expects no anchor at all.
    QString anchor; // "bounds", "frame", "pointer" or "none"
};

// Sets the first member alone; the others keep their defaults, which is fine because a row with an
// error is judged by its kind.
Outcome failure(CaptureError::Kind kind)
{
    return {kind};
}

// The braces fill Outcome by position, so these arguments must follow the order of its fields; the
// empty first one marks a capture that succeeds.
Outcome captured(
    TextCapture::Source source, bool wholeField, const QString& text, const QString& element, const QString& anchor)
{
    return {std::nullopt, source, wholeField, text, element, anchor};
}

// The editor's scene, and the other ways the focus, the selection and the clipboard can answer.
struct CaptureScene : Scene
{
    // Chrome in front, on the bus but with no focus reported anywhere.
    void browserWithoutFocus()
    {
        // The front app, the element's process and the key in the map have to name the same
        // process. The map is cleared first so that the editor's entry does not remain beside
        // Chrome's.
        fake.workspace.front = chrome;
        application->process = chrome.processId;
        application->focus = nullptr;
        application->activeWindow = nullptr;
        fake.accessibility.applications.clear();
        fake.accessibility.applications.insert(chrome.processId, application);
    }

    // The browser reports `focus` after a few of the bridge's looks.
    void focusAppearsLater(const std::shared_ptr<FakeElement>& focus)
    {
        // The lambda holds its own reference to the element, and the timer belongs to the fake
        // bus, so it dies with the scene. Unlike focusComesBackAfter(), this emits no
        // focusChanged: the bridge has to find the focus by looking again.
        QTimer::singleShot(300, &fake.accessibility, [this, focus] { application->focus = focus; });
    }

    // The shortcut's grab took the focus from the editor's window: the field, the focus the
    // editor announced last, no longer says it is focused, and nothing in the window does.
    void focusTakenByTheGrab(const QString& scenario)
    {
        // The scenario's name matters here just for its beginning: with "password focus back after
        // the grab" the field becomes a password field, with "focus back after the grab" it keeps
        // its role.
        if (scenario.startsWith(u"password"))
            field->elementRole = AccessibleRole::PasswordField;
        // Each way to the field is closed in turn: its own word, the application's focus, and the
        // active window that could be searched. What remains is the announcement stored under the
        // editor's process id, and the bridge has to work from that.
        field->focused = false;
        application->focus = nullptr;
        application->activeWindow = nullptr;
        fake.accessibility.announced.insert(editor.processId, field);
    }

    // The field says it is focused again after `delay`, and its return is announced.
    void focusComesBackAfter(std::chrono::milliseconds delay)
    {
        // The state changes before the signal goes out, so whoever is woken by focusChanged
        // already finds the field focused. Emitted first, the signal would make this the same case
        // as "focus told back before the field says so".
        QTimer::singleShot(delay, &fake.accessibility, [this] {
            field->focused = true;
            application->focus = field;
            emit fake.accessibility.focusChanged();
        });
    }

    // Turns a row's scenario name into changes to the scene, before the capture starts. A name
    // with no branch leaves the scene as it was built, which the row "selection" relies on: "Fix
    // teh text" with "teh" selected. A new scenario therefore needs its branch here, spelled
    // exactly as in the data row, or it would test the plain selection.
    void arrange(const QString& scenario)
    {
        if (scenario == u"selection of spaces") {
            // A range is a start and a length: {1, 3} in "a   b" covers positions 1, 2 and 3, the
            // three spaces. The capture must hand them over untrimmed.
            field->text = QStringLiteral("a   b");
            field->selection = TextRange {1, 3};
        } else if (scenario == u"bounds at the origin") {
            // The rectangle has a real size, 30 by 20, so it is its place at (0, 0) that makes the
            // bridge pass over it and anchor to the element's frame.
            field->rangeBounds = QRect(0, 0, 30, 20);
        } else if (scenario == u"no bounds, no frame") {
            field->rangeBounds.reset();
            field->elementFrame.reset();
        } else if (scenario == u"focus is the application") {
            // The application element carries a text and a selection of its own, "not". If the
            // bridge read it, the capture would say "not"; the expected "teh" shows that it went
            // on to the field.
            auto itself = element(AccessibleRole::Application);
            itself->text = QStringLiteral("not this");
            itself->selection = TextRange {0, 3};
            application->focus = itself;
        } else if (scenario == u"focus on an element without text") {
            // Kate announces a row of its document list as focused.
            auto row = element(AccessibleRole::Other);
            // The row belongs to the front app, so it cannot be turned down as another app's
            // element. It has a frame but neither text nor selection, and the expected outcome has
            // no element and the pointer's anchor: its frame must not be used to place anything.
            row->process = editor.processId;
            row->text.reset();
            row->selection.reset();
            row->elementFrame = QRect(0, 500, 200, 20);
            application->focus = row;
            // What the app puts on the clipboard when Ctrl+C reaches it. Where a scenario leaves
            // this unset, the copy brings nothing.
            copies = QStringLiteral("teh");
        } else if (scenario == u"no focus, found in the window") {
            // The active window stays set, in contrast to focusTakenByTheGrab(), so there is still
            // a window in which to find the field.
            application->focus = nullptr;
        } else if (scenario == u"no app, system-wide focus") {
            // With no front app there is no process to look up, and the bus's system-wide focus is
            // taken. The capture then has no app and no desktop entry, and calls its source "this
            // app".
            fake.workspace.front.reset();
            fake.accessibility.focused = field;
        } else if (scenario == u"another app's stale focus") {
            // The bus offers a focus with readable text, but its process, 555, is not the front
            // app's. Taking it would yield "teh"; the row expects "copied text", from the app the
            // user is looking at.
            fake.accessibility.applications.clear();
            field->process = 555;
            fake.accessibility.focused = field;
            copies = QStringLiteral("copied text");
        } else if (scenario == u"not trusted") {
            fake.accessibility.setEnabled(false);
        } else if (scenario == u"password field") {
            field->elementRole = AccessibleRole::PasswordField;
        } else if (scenario == u"selected text missing") {
            // The range is still reported while the text in it is not, so the bridge knows of a
            // selection it cannot read and copies it. The field is kept as the element, and the
            // anchor is expected at its frame, although its bounds are still set.
            field->selectionReadable = false;
            copies = QStringLiteral("teh");
        } else if (scenario == u"selected text empty, range not") {
            // The text is emptied and the range left as it was, so the field claims a selection
            // and yields an empty string for it. That must lead to a copy, just as an unreadable
            // selection does.
            field->text = QString();
            copies = QStringLiteral("teh");
        } else if (scenario == u"selected text missing, copy empty") {
            // No copy is arranged, so the Ctrl+C changes nothing. Two rows share this branch: with
            // the whole field allowed the capture falls back to "Fix teh text", without it the
            // answer is NothingSelected.
            field->selectionReadable = false;
        } else if (scenario == u"caret") {
            // A length of 0 is a caret: the field is readable and says that nothing is selected.
            field->selection = TextRange {3, 0};
        } else if (scenario == u"caret, only white space") {
            // The caret stands in a text that is white space from end to end. Even with the whole
            // field allowed there is nothing worth capturing.
            field->text = QStringLiteral(" \n\t ");
            field->selection = TextRange {1, 0};
        } else if (scenario == u"caret, not editable") {
            // The field is neither an editable role nor settable, so its whole text may not stand
            // in for a selection. The active window goes too, so that a search of it cannot lead
            // back to a field.
            field->elementRole = AccessibleRole::Other;
            field->valueSettable = false;
            field->selection = TextRange {3, 0};
            application->activeWindow = nullptr;
        } else if (scenario == u"no element, copy") {
            fake.accessibility.applications.clear();
            copies = QStringLiteral("copied text");
        } else if (scenario == u"no element, copy, the pointer unreadable") {
            // With no element there is no frame, and without the pointer nothing is left to anchor
            // to: the text is captured all the same, with no anchor.
            fake.accessibility.applications.clear();
            copies = QStringLiteral("copied text");
            fake.workspace.pointer.reset();
        } else if (scenario == u"no bounds, no frame, the pointer unreadable") {
            field->rangeBounds.reset();
            field->elementFrame.reset();
            fake.workspace.pointer.reset();
        } else if (scenario == u"no element, nothing copied") {
            fake.accessibility.applications.clear();
        } else if (scenario == u"browser, focus appears") {
            browserWithoutFocus();
            // A caret at the start, so that the field which appears has no selection. The same
            // scenario then gives the whole text where that is allowed and NothingSelected where
            // it is not.
            field->selection = TextRange {0, 0};
            focusAppearsLater(field);
        } else if (scenario == u"browser, password focus appears") {
            browserWithoutFocus();
            field->elementRole = AccessibleRole::PasswordField;
            focusAppearsLater(field);
        } else if (scenario == u"browser, focus never comes") {
            // Nothing is scheduled to bring a focus, so the bridge's wait has to end by itself and
            // the capture be refused.
            browserWithoutFocus();
        } else if (scenario == u"focus back after the grab" || scenario == u"password focus back after the grab") {
            focusTakenByTheGrab(scenario);
            focusComesBackAfter(30ms);
        } else if (scenario == u"focus told back before the field says so"
            || scenario == u"password focus told back before it says so"
            || scenario == u"password focus told, never confirmed") {
            // GTK 3: the field stops saying it is focused before its loss reaches us, and the
            // focus's return is announced a moment before the field says so itself.
            focusTakenByTheGrab(scenario);
            // Read from the role, so this has to come after focusTakenByTheGrab() has set it. In
            // the row that expects "teh" from the field, "copied text" would give away a copy made
            // too early.
            copies = field->elementRole == AccessibleRole::PasswordField ? QStringLiteral("hunter2")
                                                                         : QStringLiteral("copied text");
            // The first signal, at 30 ms, arrives while the field still says it is not focused. At
            // 60 ms the field says so and a second signal follows. In the scenario "never
            // confirmed" the first signal is all there is, and the bridge must still treat the
            // field as a password field.
            QTimer::singleShot(30ms, &fake.accessibility, [this] { emit fake.accessibility.focusChanged(); });
            if (!scenario.endsWith(u"never confirmed"))
                focusComesBackAfter(60ms);
        } else if (scenario == u"focus kept away by the keyboard hold") {
            // The palette's hold keeps the focus from coming back; the element it left is known.
            QVERIFY(fake.keyboardHold.hold());
            // No return is scheduled, since the hold lasts for the whole capture. The expected
            // "teh" can be reached by way of the field stored as announced.
            focusTakenByTheGrab(scenario);
        } else if (scenario == u"no element, copy under the keyboard hold") {
            QVERIFY(fake.keyboardHold.hold());
            fake.accessibility.applications.clear();
            copies = QStringLiteral("copied text");
            // The copy's stroke reaches the app only with the keyboard let go for it.
            const std::function<void(const FakeKeyboard::PostedKey&)> copy = fake.keyboard.onPost;
            // Wraps the scene's handler so that a stroke posted during the hold is lost and one
            // posted while it is suspended is copied as usual. The old handler is held by value:
            // looked up again through the keyboard when called, it would be this very lambda.
            fake.keyboard.onPost = [this, copy](const FakeKeyboard::PostedKey& key) {
                if (fake.keyboardHold.isSuspended())
                    copy(key);
            };
        } else if (scenario == u"focus still being asked for") {
            // Just after start-up: the editor's focus settled before anyone listened, and the
            // bus is still being asked where it is.
            application->focus = nullptr;
            // With neither focus nor window the bridge has nothing to read yet, and the copy set
            // up next would succeed. Only a bridge that waits while learningFocus is set gets
            // "teh" from the field.
            application->activeWindow = nullptr;
            copies = QStringLiteral("copied text");
            fake.accessibility.learningFocus = true;
            // The focus is in place and the learning is over before the signal goes out, so a
            // listener that looks at once sees the final answer.
            QTimer::singleShot(30, &fake.accessibility, [this] {
                application->focus = field;
                fake.accessibility.learningFocus = false;
                emit fake.accessibility.focusChanged();
            });
        } else if (scenario == u"window without a process, another app's focus") {
            // Process id 0 stands for a window that names no process. It must not act as a match
            // for whatever has the focus: the field belongs to process 555, so the text has to
            // come from the copy.
            fake.workspace.front = RunningApplication {QStringLiteral("wish"), QStringLiteral("Wish"), 0, 12};
            fake.accessibility.applications.clear();
            field->process = 555;
            fake.accessibility.focused = field;
            copies = QStringLiteral("copied text");
        }
    }
};

} // namespace

// These stand outside the namespaces because the macro specialises a Qt template, and they let the
// types travel through addColumn() and QFETCH.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(scrivlet::CaptureError)
Q_DECLARE_METATYPE(scrivlet::ClipboardReadFailure)
Q_DECLARE_METATYPE(std::optional<scrivlet::ClipboardReadFailure>)
Q_DECLARE_METATYPE(scrivlet::TextRange)

class TestTextBridge : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once and then calls captureBranches() for each row. The first column is
    // passed to arrange(), the second to the capture, and the third is what must come of it.
    void captureBranches_data()
    {
        using Source = TextCapture::Source;
        using Kind = CaptureError::Kind;
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("allowWholeField");
        QTest::addColumn<Outcome>("outcome");

        const Source ax = Source::Accessibility;
        const Source copy = Source::Clipboard;
        // No branch of arrange() bears this name, so this is the scene as built, and the baseline
        // from which the other rows differ.
        QTest::newRow("selection") << "selection" << false << captured(ax, false, "teh", "field", "bounds");
        QTest::newRow("only spaces are still a selection")
            << "selection of spaces" << false << captured(ax, false, "   ", "field", "bounds");
        QTest::newRow("bounds at (0, 0) give way to the frame")
            << "bounds at the origin" << false << captured(ax, false, "teh", "field", "frame");
        QTest::newRow("no bounds, no frame: the pointer")
            << "no bounds, no frame" << false << captured(ax, false, "teh", "field", "pointer");
        // Not at the screen's corner: the panels take their place without an anchor.
        QTest::newRow("no bounds, no frame, the pointer unreadable: no anchor")
            << "no bounds, no frame, the pointer unreadable" << false << captured(ax, false, "teh", "field", "none");
        QTest::newRow("focus on the application itself: the window is searched")
            << "focus is the application" << false << captured(ax, false, "teh", "field", "bounds");
        QTest::newRow("focus on an element without text: copied, the element left out")
            << "focus on an element without text" << false << captured(copy, false, "teh", "none", "pointer");
        QTest::newRow("no focus reported: the window is searched")
            << "no focus, found in the window" << false << captured(ax, false, "teh", "field", "bounds");
        QTest::newRow("no app in front: the system-wide focus")
            << "no app, system-wide focus" << false << captured(ax, false, "teh", "field", "bounds");
        QTest::newRow("another app's focus is not the front app's")
            << "another app's stale focus" << false << captured(copy, false, "copied text", "none", "pointer");
        QTest::newRow("a window that names no process: no other app's focus")
            << "window without a process, another app's focus" << false
            << captured(copy, false, "copied text", "none", "pointer");
        // The field comes back after 30 ms with its selection intact, so the bridge has to wait
        // for it and read it over the bus rather than copy.
        QTest::newRow("focus taken by the shortcut's grab: back once the keys are up")
            << "focus back after the grab" << false << captured(ax, false, "teh", "field", "bounds");
        QTest::newRow("focus taken by the shortcut's grab: back on a password field")
            << "password focus back after the grab" << true << failure(Kind::SecureField);
        QTest::newRow("focus told back before the field says so: the field, once it does")
            << "focus told back before the field says so" << false << captured(ax, false, "teh", "field", "bounds");
        QTest::newRow("focus kept away by the keyboard hold: the element it left")
            << "focus kept away by the keyboard hold" << false << captured(ax, false, "teh", "field", "bounds");
        QTest::newRow("copied under the keyboard hold: the stroke let through")
            << "no element, copy under the keyboard hold" << false
            << captured(copy, false, "copied text", "none", "pointer");
        QTest::newRow("focus still being asked for: its answer, not a copy")
            << "focus still being asked for" << false << captured(ax, false, "teh", "field", "bounds");
        QTest::newRow("not trusted") << "not trusted" << true << failure(Kind::NotTrusted);
        QTest::newRow("password field") << "password field" << true << failure(Kind::SecureField);
        // These two rows expect the frame, not the bounds, although the field's range bounds are
        // still set: once the text came from a copy, the anchor is the element's.
        QTest::newRow("selected text missing: copied, element kept")
            << "selected text missing" << false << captured(copy, false, "teh", "field", "frame");
        QTest::newRow("empty selected text with a range: copied")
            << "selected text empty, range not" << false << captured(copy, false, "teh", "field", "frame");
        QTest::newRow("nothing copied: the whole field")
            << "selected text missing, copy empty" << true << captured(ax, true, "Fix teh text", "field", "frame");
        QTest::newRow("nothing copied, whole field not allowed")
            << "selected text missing, copy empty" << false << failure(Kind::NothingSelected);
        QTest::newRow("caret: the whole field")
            << "caret" << true << captured(ax, true, "Fix teh text", "field", "frame");
        QTest::newRow("caret, whole field not allowed") << "caret" << false << failure(Kind::NothingSelected);
        // The whole field is allowed in this refusal and the next, so the missing permission
        // cannot be what causes it: the text, or the field, has to be turned down for itself.
        QTest::newRow("caret in white space only")
            << "caret, only white space" << true << failure(Kind::NothingSelected);
        QTest::newRow("caret in a field that cannot be edited")
            << "caret, not editable" << true << failure(Kind::NothingSelected);
        QTest::newRow("no element: copied")
            << "no element, copy" << false << captured(copy, false, "copied text", "none", "pointer");
        QTest::newRow("no element, copied, the pointer unreadable: no anchor")
            << "no element, copy, the pointer unreadable" << false
            << captured(copy, false, "copied text", "none", "none");
        QTest::newRow("no element, nothing copied")
            << "no element, nothing copied" << true << failure(Kind::NothingSelected);
        // This scenario appears twice, here and below with the whole field not allowed. The field
        // and its caret are the same, so the flag alone decides between the text and the refusal.
        QTest::newRow("browser without focus: the focus that appears, whole")
            << "browser, focus appears" << true << captured(ax, true, "Fix teh text", "field", "frame");
        QTest::newRow("browser without focus: a password field appears")
            << "browser, password focus appears" << true << failure(Kind::SecureField);
        QTest::newRow("browser without focus, whole field not allowed")
            << "browser, focus appears" << false << failure(Kind::NothingSelected);
        QTest::newRow("browser without focus: none ever comes")
            << "browser, focus never comes" << true << failure(Kind::NothingSelected);
    }

    void captureBranches()
    {
        // Builds a fresh scene for the row, changes it, captures, and compares every part of the
        // result. The scene must be arranged before the capture, as some scenarios start timers
        // that run against it.
        QFETCH(QString, scenario);
        QFETCH(bool, allowWholeField);
        QFETCH(Outcome, outcome);
        CaptureScene scene;
        scene.arrange(scenario);
        // Taken before the capture, because the result must hold what the field said at that time,
        // for a later write-back to compare with.
        const std::optional<TextRange> selectionBefore = scene.field->selection;
        const std::optional<QString> valueBefore = scene.field->value();

        // The result has two layers: the optional says whether the capture ended at all, and the
        // value inside it is either a capture or an error. Both have to be checked before value()
        // is read.
        const CaptureResult result = scene.capture(allowWholeField);
        QVERIFY(result);
        // The user's clipboard is theirs again, whatever path was taken.
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        if (outcome.error) {
            QVERIFY(!result->hasValue());
            QCOMPARE(result->error().kind, *outcome.error);
            return;
        }
        QVERIFY(result->hasValue());
        const TextCapture& capture = result->value();
        QCOMPARE(capture.source, outcome.source);
        QCOMPARE(capture.wholeField, outcome.wholeField);
        QCOMPARE(capture.text, outcome.text);
        // Compared as a pointer: the capture has to hold this very element, not another with the
        // same text.
        const AccessibleElementPointer expectedElement = outcome.element == u"field" ? scene.field : nullptr;
        QCOMPARE(capture.element, expectedElement);

        const std::optional<RunningApplication> front = scene.fake.workspace.front;
        QCOMPARE(capture.app, front);
        QCOMPARE(capture.appName, front ? front->name : QStringLiteral("this app"));
        QCOMPARE(capture.desktopEntryId, front ? std::optional(front->desktopEntryId) : std::nullopt);

        // Bounds and frame are converted from Qt's rectangles by screenRect(). The pointer's is
        // written out as a strip 1 wide and 8 high, centred on the height of the pointer: with a
        // primary bottom of 1080, its y is 1080 - 300 - 4 = 776, and its middle lies at 780. The
        // two optionals are dereferenced unchecked, so a row may say "bounds" or "frame" only if
        // its scenario leaves that one set.
        std::optional<ScreenRect> anchor;
        if (outcome.anchor == u"bounds")
            anchor = screenRect(*scene.field->rangeBounds);
        else if (outcome.anchor == u"frame")
            anchor = screenRect(*scene.field->elementFrame);
        else if (outcome.anchor == u"pointer")
            anchor = ScreenRect {500, ScreenGeometry::primaryBottomInQt() - 300 - 4, 1, 8};
        QCOMPARE(capture.anchorRect, anchor);

        // The range and the value are kept just for a selection read over the bus. After a copy
        // the position in the field is not known, and a whole field has no selected range, so both
        // must be empty then.
        const bool accessibleSelection = outcome.source == TextCapture::Source::Accessibility && !outcome.wholeField;
        QCOMPARE(capture.accessibleRange, accessibleSelection ? selectionBefore : std::nullopt);
        QCOMPARE(capture.accessibleValue, accessibleSelection ? valueBefore : std::nullopt);
        QVERIFY(!capture.textView);
        QCOMPARE(capture.ownRange, std::nullopt);
    }

    // However the focus is found, or only told of, a password field gets no key: a Ctrl+C there
    // could copy the password.
    void aPasswordFieldGetsNoKey_data()
    {
        // The rows differ in when the field says it is focused: from the start, after 30 ms, after
        // a signal that came too early, or not at all.
        QTest::addColumn<QString>("scenario");
        QTest::newRow("focused") << "password field";
        QTest::newRow("back after the grab") << "password focus back after the grab";
        QTest::newRow("told back before it says so") << "password focus told back before it says so";
        QTest::newRow("told, never confirmed") << "password focus told, never confirmed";
    }

    void aPasswordFieldGetsNoKey()
    {
        QFETCH(QString, scenario);
        CaptureScene scene;
        scene.arrange(scenario);
        // Set after arrange(), which may have chosen another text. If a Ctrl+C went out, the app
        // would answer it with the password, so the refusal is tested with a copy that would work.
        scene.copies = QStringLiteral("hunter2");
        const CaptureResult result = scene.capture(true);
        QVERIFY(result);
        // A capture that succeeds becomes an empty optional here, so the comparison fails with a
        // message instead of reading an error that is not there.
        QCOMPARE(result->hasValue() ? std::nullopt : std::optional(result->error()), CaptureError::secureField());
        // An empty list means that not a single key was posted, not even one whose copy was undone
        // later.
        QCOMPARE(scene.fake.keyboard.posted(), QList<FakeKeyboard::PostedKey>());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // `start` and `end` are positions in the widget's text, while the expected range is a start
    // and a length. For a row that expects an error the last two columns are not read, and 0 fills
    // them.
    void ownTextView_data()
    {
        using Kind = CaptureError::Kind;
        const TextCapture::Source own = TextCapture::Source::OwnApp;
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("allowWholeField");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("rangeStart");
        QTest::addColumn<int>("rangeLength");
        // Positions count UTF-16 units: "Hello " takes 0 to 5 and the emoji, a surrogate pair,
        // takes 6 and 7. Selecting from 6 to 8 therefore gives the range {6, 2} for one visible
        // character.
        QTest::newRow("selection in a line edit")
            << "line"
            << "Hello 😀 world" << 6 << 8 << false << captured(own, false, "😀", "none", "") << 6 << 2;
        // The caret at 2 is widened to the whole text, so the range starts at 0 and its length is
        // 3 + 1 + 3 = 7, the line break included.
        QTest::newRow("caret in an editor: the whole text")
            << "editor"
            << "one\ntwo" << 2 << 2 << true << captured(own, true, "one\ntwo", "none", "") << 0 << 7;
        QTest::newRow("caret, whole field not allowed")
            << "editor"
            << "one\ntwo" << 2 << 2 << false << failure(Kind::NothingSelected) << 0 << 0;
        QTest::newRow("caret among spaces only") << "line"
                                                 << "   " << 1 << 1 << true << failure(Kind::NothingSelected) << 0 << 0;
        // All seven characters are selected and the whole field is allowed, so it is the echo mode
        // alone that makes the bridge refuse.
        QTest::newRow("password field") << "password"
                                        << "hunter2" << 0 << 7 << true << failure(Kind::SecureField) << 0 << 0;
    }

    // Text in this program's own windows is read from the widget, without the accessibility bus.
    void ownTextView()
    {
        QFETCH(QString, widget);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, allowWholeField);
        QFETCH(Outcome, outcome);
        QFETCH(int, rangeStart);
        QFETCH(int, rangeLength);

        // Both widgets are in the window whichever one the row is about, so the bridge has to pick
        // the one with the focus.
        QWidget window;
        auto* line = new QLineEdit(&window);
        auto* editor = new QPlainTextEdit(&window);
        line->move(0, 0);
        editor->setGeometry(0, 40, 300, 120);
        QWidget* focused = line;
        if (widget == u"editor") {
            // The text goes in before the cursor is placed, since setting it resets the cursor.
            // The first setPosition() sets the anchor, the second moves the caret and keeps it;
            // with `start` equal to `end` that is a plain caret.
            editor->setPlainText(text);
            QTextCursor cursor = editor->textCursor();
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            editor->setTextCursor(cursor);
            focused = editor;
        } else {
            line->setEchoMode(widget == u"password" ? QLineEdit::Password : QLineEdit::Normal);
            // The text comes first here as well, because setText() drops a selection.
            // setSelection() takes a length, hence the subtraction: 6 and 8 become a start of 6
            // and a length of 2.
            line->setText(text);
            line->setSelection(start, end - start);
        }
        QVERIFY(showWithFocus(window, *focused));

        Scene scene;
        scene.fake.workspace.front = scene.fake.workspace.own;
        // With the bus switched off, another app's capture is refused as not trusted. That this
        // one still succeeds shows the bridge reads its own widgets without it.
        scene.fake.accessibility.setEnabled(false);
        const CaptureResult result = scene.capture(allowWholeField);
        QVERIFY(result);
        if (outcome.error) {
            QVERIFY(!result->hasValue());
            QCOMPARE(result->error().kind, *outcome.error);
            return;
        }
        QVERIFY(result->hasValue());
        const TextCapture& capture = result->value();
        QCOMPARE(capture.source, TextCapture::Source::OwnApp);
        QCOMPARE(capture.wholeField, outcome.wholeField);
        QCOMPARE(capture.text, outcome.text);
        QCOMPARE(capture.app, std::optional(scene.fake.workspace.own));
        QCOMPARE(capture.appName, QStringLiteral("Scrivlet"));
        QCOMPARE(capture.desktopEntryId, std::optional(scene.fake.workspace.own.desktopEntryId));
        QCOMPARE(capture.element, nullptr);
        // The capture points to the widget itself, and the range is one within that widget's text:
        // together they say where the text came from, as the element and the accessible range do
        // for another app.
        QCOMPARE(capture.textView.data(), focused);
        QCOMPARE(capture.ownRange, std::optional(TextRange {rangeStart, rangeLength}));
        // Where the widget lands depends on the window manager, so the test asks just for an
        // anchor with a real size.
        QVERIFY(capture.anchorRect && capture.anchorRect->width > 0 && capture.anchorRect->height > 0);
        QCOMPARE(capture.accessibleRange, std::nullopt);
        QCOMPARE(capture.accessibleValue, std::nullopt);
    }

    // The messages are compared character for character, curly apostrophes included, so a change
    // of wording has to be made here too.
    void errorsCarryTheUsersMessage_data()
    {
        QTest::addColumn<CaptureError>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("not trusted") << CaptureError::notTrusted()
                                     << "Scrivlet needs Accessibility access to read your selection.";
        QTest::newRow("secure field") << CaptureError::secureField() << "Password fields are always skipped.";
        QTest::newRow("nothing selected") << CaptureError::nothingSelected() << "Select some text first.";
        QTest::newRow("owner silent") << CaptureError::clipboardUnreadable(ClipboardReadFailure::NoAnswer)
                                      << "The app holding your clipboard didn’t answer in time.";
        QTest::newRow("owner gone") << CaptureError::clipboardUnreadable(ClipboardReadFailure::OwnerGone)
                                    << "The app holding your clipboard went away while it was read.";
        QTest::newRow("too large") << CaptureError::clipboardUnreadable(ClipboardReadFailure::TooLarge)
                                   << "Your clipboard holds more than Scrivlet can put back.";
        QTest::newRow("owner slow") << CaptureError::clipboardUnreadable(ClipboardReadFailure::TooSlow)
                                    << "The app holding your clipboard took too long to hand it over.";
        QTest::newRow("answer malformed") << CaptureError::clipboardUnreadable(ClipboardReadFailure::Malformed)
                                          << "The app holding your clipboard answered in a way Scrivlet can’t read.";
        QTest::newRow("keyboard elsewhere")
            << CaptureError::keyboardElsewhere() << "Another window took the keyboard before your text was copied.";
    }

    void errorsCarryTheUsersMessage()
    {
        QFETCH(CaptureError, error);
        QFETCH(QString, message);
        QCOMPARE(error.message(), message);
    }

    // A frame 300 high would put the panels far from the text. The anchor keeps the left edge, top
    // and width, and cuts the height to 40: (100, 200, 300, 300) becomes (100, 200, 300, 40). The
    // bounds are removed so that the frame is what gets used.
    void tallElementIsAnchoredByItsTopLine()
    {
        Scene scene;
        scene.field->rangeBounds.reset();
        scene.field->elementFrame = QRect(100, 200, 300, 300);
        const CaptureResult result = scene.capture(false);
        QVERIFY(result && result->hasValue());
        QCOMPARE(result->value().anchorRect, screenRect(QRect(100, 200, 300, 40)));
    }

    // A caret with the whole field not allowed is refused on the word of the bus. The bridge must
    // not try a Ctrl+C to make sure, as some programs answer it by copying the line.
    void refusalsTouchNothing()
    {
        Scene scene;
        scene.field->selection = TextRange {3, 0};
        const CaptureResult result = scene.capture(false);
        QVERIFY(result && !result->hasValue());
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // In a terminal Ctrl+C interrupts the running program: the selection the terminal offers is
    // read instead, and no key is ever sent, also with nothing selected.
    void terminalIsReadFromItsSelectionWithNoKey_data()
    {
        // The empty row is written as a typed empty optional, because a row's values must have
        // exactly the type of their column; a bare std::nullopt would not.
        QTest::addColumn<std::optional<QString>>("offered");
        QTest::addColumn<bool>("allowWholeField");
        QTest::newRow("a selection") << std::optional(QStringLiteral("ls -l teh")) << false;
        QTest::newRow("a selection, whole field allowed") << std::optional(QStringLiteral("ls -l teh")) << true;
        QTest::newRow("none") << std::optional<QString>() << true;
        QTest::newRow("only white space") << std::optional(QStringLiteral(" \n")) << true;
    }

    void terminalIsReadFromItsSelectionWithNoKey()
    {
        QFETCH(std::optional<QString>, offered);
        QFETCH(bool, allowWholeField);
        Scene scene;
        scene.fake.workspace.front->isTerminal = true;
        // A Ctrl+C would be answered with "copied", so a bridge that sent one would show it in the
        // text as well as in the list of posted keys.
        scene.copies = QStringLiteral("copied");
        scene.fake.clipboard.offeredSelection = offered;
        const CaptureResult result = scene.capture(allowWholeField);
        QVERIFY(result);
        // White space decides whether there is a selection, but it is not stripped from one: the
        // text is compared with the offer as it stands.
        if (offered && offered->trimmed().size() > 0) {
            QVERIFY(result->hasValue());
            QCOMPARE(result->value().source, TextCapture::Source::Terminal);
            QCOMPARE(result->value().text, *offered);
            // A terminal's text can be read but not replaced, since a write-back would have to
            // type or paste into the running program.
            QVERIFY(!result->value().canWriteBack());
        } else {
            QVERIFY(!result->hasValue());
            QCOMPARE(result->error(), CaptureError::nothingSelected());
        }
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // Cancelling shortens no wait that guards the user's clipboard: a copy that lands late is
    // still taken and the user's clipboard still comes back.
    void cancelledCaptureStillPutsTheClipboardBack()
    {
        // The token is cancelled before the capture begins, the earliest it can be. The field's
        // text is unreadable, which forces the copy, and the handler set below answers the stroke
        // 100 ms late. A wait cut short by the token would end before that, and "teh" would then
        // land on the user's clipboard and stay there.
        Scene scene;
        scene.field->selectionReadable = false;
        scene.fake.keyboard.onPost = [&scene](const FakeKeyboard::PostedKey&) {
            QTimer::singleShot(100, &scene.fake.clipboard, [&scene] {
                scene.fake.clipboard.writeFromElsewhere({{{QStringLiteral("text/plain"), QByteArrayLiteral("teh")}}});
            });
        };
        CancelToken token;
        token.cancel();
        const CaptureResult result = scene.capture(false, token);
        QVERIFY(result && result->hasValue());
        QCOMPARE(result->value().source, TextCapture::Source::Clipboard);
        QCOMPARE(result->value().text, QStringLiteral("teh"));
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    void copyPutsEveryFormatBack_data()
    {
        QTest::addColumn<bool>("userClipboardEmpty");
        QTest::newRow("text and HTML") << false;
        QTest::newRow("empty") << true;
    }

    void copyPutsEveryFormatBack()
    {
        QFETCH(bool, userClipboardEmpty);
        // Calls the copy itself rather than a capture, so no element or selection plays a part.
        // The snapshot is taken after the optional clear(), so an empty clipboard must come back
        // empty, and a full one with its text and its HTML.
        Scene scene;
        if (userClipboardEmpty)
            scene.fake.clipboard.clear();
        const ClipboardSnapshot before = scene.fake.clipboard.contents();
        scene.copies = QStringLiteral("copied");
        std::optional<std::optional<QString>> copied;
        copyInto(copied, scene.bridge);
        QTRY_VERIFY_WITH_TIMEOUT(copied.has_value(), generousTimeout);
        QCOMPARE(*copied, std::optional(QStringLiteral("copied")));
        QCOMPARE(scene.fake.clipboard.contents(), before);
        // The whole list is compared: one stroke of C with Control, and nothing before or after
        // it.
        const QList<FakeKeyboard::PostedKey> ctrlC {{layoutC, std::uint8_t(KeyModifier::Control)}};
        QCOMPARE(scene.fake.keyboard.posted(), ctrlC);
    }

    // A clipboard that cannot be taken aside whole is left as it is, and so is the window the
    // user moved to by the time the copy was due: no Ctrl+C goes out, and the capture is refused
    // with the reason.
    void noCopyIsMadeThatCouldNotBeUndoneOrWouldReachAnotherWindow_data()
    {
        QTest::addColumn<std::optional<ClipboardReadFailure>>("failure");
        QTest::addColumn<CaptureError>("refusal");
        // Each reason the clipboard can give must come through unchanged in the refusal. The
        // number in the row's name is the value of the enumerator.
        for (const ClipboardReadFailure failure : {ClipboardReadFailure::NoAnswer, ClipboardReadFailure::OwnerGone,
                 ClipboardReadFailure::TooLarge, ClipboardReadFailure::TooSlow, ClipboardReadFailure::Malformed}) {
            QTest::addRow("clipboard unreadable, %d", int(failure))
                << std::optional(failure) << CaptureError::clipboardUnreadable(failure);
        }
        QTest::newRow("another window has the keyboard")
            << std::optional<ClipboardReadFailure>() << CaptureError::keyboardElsewhere();
    }

    void noCopyIsMadeThatCouldNotBeUndoneOrWouldReachAnotherWindow()
    {
        QFETCH(std::optional<ClipboardReadFailure>, failure);
        QFETCH(CaptureError, refusal);
        Scene scene;
        // Makes the bridge turn to a copy, and the copy would succeed: what stops it is the
        // clipboard or the window alone.
        scene.field->selectionReadable = false;
        scene.copies = QStringLiteral("teh");
        scene.fake.clipboard.unreadable = failure;
        // Without a clipboard failure the row is about the keyboard. Any window but the editor's
        // will do, hence its id plus one.
        if (!failure)
            scene.fake.keyboard.focusedWindow = editor.window + 1;
        // The count is compared besides the contents: a clipboard taken over and then put back
        // would look the same but have been changed in between.
        const std::uint64_t before = scene.fake.clipboard.changeCount();
        const CaptureResult result = scene.capture(true);
        QVERIFY(result && !result->hasValue());
        QCOMPARE(result->error(), refusal);
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.fake.clipboard.changeCount(), before);
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    void copyThatChangesNothingLeavesTheClipboardAlone()
    {
        // Nothing answers the Ctrl+C in this scene, so the copy ends with no text. The count must
        // stand still: there is nothing to undo, and writing the user's contents back would make a
        // change of its own.
        Scene scene;
        const std::uint64_t before = scene.fake.clipboard.changeCount();
        std::optional<std::optional<QString>> copied;
        copyInto(copied, scene.bridge);
        QTRY_VERIFY_WITH_TIMEOUT(copied.has_value(), generousTimeout);
        QCOMPARE(*copied, std::nullopt);
        QCOMPARE(scene.fake.clipboard.changeCount(), before);
    }

    void copyWaitsForTheShortcutsKeys_data()
    {
        // How many times the keyboard answers that a key is still down; -1 means that it is not
        // let go at all.
        QTest::addColumn<int>("heldChecks");
        QTest::newRow("released after three checks") << 3;
        QTest::newRow("held past the deadline") << -1;
    }

    // Ctrl+C goes out once the shortcut's keys, and a C the user may still hold, are up. Sent
    // while one is held, it would be another combination (Ctrl+Shift+C opens a browser's
    // inspector), or its C would be dropped: past the wait no key goes out, the clipboard stays as
    // it is, and the capture says why.
    void copyWaitsForTheShortcutsKeys()
    {
        QFETCH(int, heldChecks);
        Scene scene;
        // The shortcut has to be grabbed before it can be pressed, and pressed before the capture,
        // which is how the bridge comes to know which key to wait for besides C.
        scene.fake.shortcuts.grab(5, 0x100, {1, 1});
        QVERIFY(scene.fake.shortcuts.press(5, 0x100, shortcutKey));
        scene.fake.keyboard.holdFor(heldChecks);
        scene.field->selectionReadable = false;
        scene.copies = QStringLiteral("copied");
        // Started without waiting for its end, so that the test can look at the keyboard while the
        // bridge is still waiting for the keys.
        CaptureResult result;
        captureInto(result, scene.bridge, false);
        // Releases are listened for during the wait only.
        if (heldChecks < 0)
            QTRY_COMPARE(scene.fake.keyboard.releaseWatchers(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), generousTimeout);
        QCOMPARE(scene.fake.keyboard.releaseWatchers(), 0);
        QCOMPARE(scene.fake.keyboard.lastQueriedKeys(), (QList<NativeKey> {layoutC, shortcutKey}));
        // With three held checks a fourth must follow, the one that finds the keys up. In the
        // other row the bound is the same 3, and shows that the bridge went on asking until its
        // time was up.
        QVERIFY(scene.fake.keyboard.heldQueries() > (heldChecks < 0 ? 3 : heldChecks));
        if (heldChecks >= 0) {
            QVERIFY(result->hasValue());
            QCOMPARE(result->value().text, QStringLiteral("copied"));
            return;
        }
        QCOMPARE(result->error(), CaptureError::keysHeld());
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    void aKeyPressedRightBeforeTheCopyIsWaitedOut_data()
    {
        // `strokes` is how many attempts find a key down, with -1 for all of them; `copies` says
        // whether the copy gets through in the end.
        QTest::addColumn<int>("strokes");
        QTest::addColumn<bool>("copies");
        QTest::newRow("down at the stroke, let go") << 1 << true;
        QTest::newRow("down at two strokes in a row") << 2 << true;
        QTest::newRow("down at every stroke") << -1 << false;
    }

    // A key pressed after the wait for the keys saw them up, right before the Ctrl+C (the next C
    // of a word typed right after the palette's shortcut), keeps the stroke back: the copy waits
    // until it is up and sends the whole stroke then, never a stroke that would reach the app
    // without its C. Past the wait's limit, nothing is sent and the capture says keys are held.
    void aKeyPressedRightBeforeTheCopyIsWaitedOut()
    {
        QFETCH(int, strokes);
        QFETCH(bool, copies);
        Scene scene;
        scene.field->selectionReadable = false;
        scene.copies = QStringLiteral("copied");
        // The keys are up during the bridge's first wait and go down at the stroke itself, which
        // is what sets this test apart from the one before.
        scene.fake.keyboard.keyDownAtStrokes(strokes, 2);
        CaptureResult result;
        captureInto(result, scene.bridge, false);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), generousTimeout);
        QCOMPARE(scene.fake.keyboard.releaseWatchers(), 0);
        if (!copies) {
            QCOMPARE(result->error(), CaptureError::keysHeld());
            QVERIFY(scene.fake.keyboard.posted().isEmpty());
            QCOMPARE(scene.fake.clipboard.contents(), scene.users);
            return;
        }
        // Names the kind of refusal in the failure message, which a bare check of hasValue() would
        // not tell.
        if (!result->hasValue())
            QFAIL(qPrintable(QStringLiteral("the capture was refused (kind %1)").arg(int(result->error().kind))));
        QCOMPARE(result->value().text, QStringLiteral("copied"));
        // Each attempt that met a key was kept back, once or twice as the row says, and still the
        // app got a single whole Ctrl+C.
        QCOMPARE(scene.fake.keyboard.keptBackForKeyDown, strokes);
        const QList<FakeKeyboard::PostedKey> ctrlC {{layoutC, std::uint8_t(KeyModifier::Control)}};
        QCOMPARE(scene.fake.keyboard.posted(), ctrlC);
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }

    // An app too busy to answer Ctrl+C in time answers later, over the user's clipboard, which
    // was left as it was: its copy is undone. A copy the user makes in another program meanwhile
    // ends the watch, and so does the next capture.
    void aLateCopyDoesNotStayOnTheUsersClipboard_data()
    {
        // Also steers the test: empty does nothing in between, "capture" runs a second capture,
        // and any other text is copied by another program.
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QString();
        QTest::newRow("the user copied in another program") << QStringLiteral("copied elsewhere");
        QTest::newRow("another capture") << QStringLiteral("capture");
    }

    void aLateCopyDoesNotStayOnTheUsersClipboard()
    {
        QFETCH(QString, meanwhile);
        Scene scene;
        scene.field->selectionReadable = false;
        // No answer to the Ctrl+C, so the first capture gives up with nothing selected. From here
        // on the bridge is watching for the editor's late copy.
        scene.copies.reset();
        const CaptureResult refused = scene.capture(false);
        QVERIFY(refused && !refused->hasValue());
        QCOMPARE(refused->error(), CaptureError::nothingSelected());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
        const ClipboardSnapshot elsewhere {{{QStringLiteral("text/plain"), meanwhile.toUtf8()}}};
        // The second capture gets its answer and puts the user's clipboard back, and with it the
        // watch left by the first one is over.
        if (meanwhile == u"capture") {
            scene.copies = QStringLiteral("teh");
            QVERIFY(scene.capture(false));
        } else if (!meanwhile.isEmpty())
            scene.fake.clipboard.writeFromElsewhere(elsewhere, editor.window + 1);
        // Taken after whatever happened in between, so it is what the user would expect to find at
        // the moment the late copy lands.
        const ClipboardSnapshot before = scene.fake.clipboard.contents();
        const ClipboardSnapshot late {{{QStringLiteral("text/plain"), QByteArrayLiteral("teh")}}};
        // Written in the name of the editor's window, the one that was sent the Ctrl+C; the copy
        // made elsewhere came from another window. With nothing in between, the late text must be
        // gone at the comparison, which does not wait. In the other rows the watch has ended, and
        // the text stays like any copy the user makes.
        scene.fake.clipboard.writeFromElsewhere(late, editor.window);
        QCOMPARE(scene.fake.clipboard.contents(), meanwhile.isEmpty() ? before : late);
    }

    // Kate announces the current row of its list of documents as focused after its editor, and
    // both say they are focused; its Ctrl+C with nothing selected copies the whole line. The
    // editor is read over the bus: its selection as it is, and a caret as nothing selected,
    // without a key.
    void aTextInputAnnouncedBeforeAnotherFocusIsRead_data()
    {
        QTest::addColumn<TextRange>("selection");
        QTest::addColumn<std::optional<QString>>("captured");
        // In "Fix teh text" the range {4, 3} covers positions 4 to 6, "teh"; {6, 0} is a caret
        // inside that word.
        QTest::newRow("a selection") << TextRange {4, 3} << std::optional(QStringLiteral("teh"));
        QTest::newRow("a caret") << TextRange {6, 0} << std::optional<QString>();
    }

    void aTextInputAnnouncedBeforeAnotherFocusIsRead()
    {
        QFETCH(TextRange, selection);
        QFETCH(std::optional<QString>, captured);
        Scene scene;
        auto row = element(AccessibleRole::Other);
        row->process = editor.processId;
        // The row is what the application reports as its focus, while the editor is known as the
        // text input announced last. The bridge has to prefer the latter.
        scene.application->focus = row;
        scene.fake.accessibility.announcedTextInputs.insert(editor.processId, scene.field);
        scene.field->selection = selection;
        // Kate's answer to a Ctrl+C would be the whole line. In the caret's row, that would turn
        // "nothing selected" into a capture of text the user did not select.
        scene.copies = QStringLiteral("Fix teh text\n");
        const CaptureResult result = scene.capture(false);
        QVERIFY(result);
        if (captured) {
            QVERIFY(result->hasValue());
            QCOMPARE(result->value().source, TextCapture::Source::Accessibility);
            QCOMPARE(result->value().text, *captured);
            QCOMPARE(result->value().element, scene.field);
        } else {
            QCOMPARE(result->error(), CaptureError::nothingSelected());
        }
        QVERIFY(scene.fake.keyboard.posted().isEmpty());
        QCOMPARE(scene.fake.clipboard.contents(), scene.users);
    }
};

// The application object has to exist before any widget does, and ownTextView() shows real ones,
// so this is a QApplication. qExec() runs the private slots with their data rows and returns the
// number of failures, which becomes the exit code.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestTextBridge test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_text_bridge.moc"
