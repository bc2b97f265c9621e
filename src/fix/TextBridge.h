#pragma once

#include "core/CancelToken.h"
#include "core/Expected.h"
#include "fix/CaptureError.h"
#include "platform/Desktop.h"
#include "shell/TextCapture.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>

namespace scrivlet {

// How a write-back went (TextBridge::replace).
struct ReplaceOutcome
{
    enum class Kind {
        // The text is in place: read back through the bus, or pasted and taken by the app (read
        // back where the field is on the bus).
        Written,
        // Not pasted, the focus being on a password field by then; or, in an app whose paste only
        // inserts, where the space typed over its selection went is not known: the text waits on
        // the clipboard, to be pasted by hand.
        Unconfirmed,
        // The app did not come back to the front: the text is on the clipboard.
        Stranded,
        // Nothing may be written there (a terminal): nothing was sent.
        NotWritable,
        // A paste was due, but the user's clipboard could not be taken aside whole: nothing was
        // sent, the clipboard is as it was (`clipboardFailure` says why).
        ClipboardUnreadable,
        // A key was due (the select-all or the paste), but another window had the keyboard by
        // then: nothing was sent there, and the text waits on the clipboard, to be pasted by hand.
        KeyboardElsewhere,
        // What the app has selected by then is not the captured text (the user clicked, selected
        // something else or typed there meanwhile, or another field has the focus): nothing was
        // sent after the look, nothing in the app changed, and the user's clipboard is as it was.
        SelectionChanged,
        // A key was due, but the user still held a modifier, the shortcut's key or the due key
        // itself when the wait for their release ended, or pressed one of them between the last
        // look at the field and the key (the key would have gone out as another combination, or
        // without its own key): nothing was sent, nothing in the app changed, and the user's
        // clipboard is as it was.
        KeysHeld,
        // The app holds the captured text as its selection but did not say so in time (it is
        // busy), or did not show the captured range selected again in time: nothing was sent,
        // nothing in the app changed (the user's own selection is back), and the user's clipboard
        // is as it was.
        NoAnswer,
        // The app's paste only inserts at its cursor, and its cursor is away from the captured
        // selection (Tk's select-all and an app's own selection leave it where it was): a paste
        // would have gone there. The space that found it out was taken out again: nothing in the
        // app changed, and the user's clipboard is as it was.
        CursorElsewhere,
        // The paste went out, but the app had not taken it (off the bus), or its field still read
        // as before (on the bus), when the wait for it ended: a busy app may still put it in. The
        // text waits on the clipboard.
        Pending,
        // Read back over the bus, the field holds the text at another place than the captured
        // text (the app's caret or selection had moved by the time it handled the key), and
        // could not be shown to be as it was again: the field keeps it there, and the user's
        // clipboard is as it was.
        Misplaced,
        // Read back over the bus, the field changed otherwise than a paste over the captured text
        // or anywhere else would change it (the user typed there meanwhile): where the text went,
        // if anywhere, is not known. The user's clipboard is as it was.
        ChangedOtherwise,
    };
    Kind kind = Kind::Written;
    // Written only: whether one Ctrl+Z in the app gives the original back (a paste over the
    // selection is one step in most apps; a write over the bus, or a paste and a cut, are two;
    // GTK 3's entries and text views keep no undo at all, so a field never found is promised none).
    bool undoable = true;
    ClipboardReadFailure clipboardFailure = ClipboardReadFailure::NoAnswer;

    static ReplaceOutcome written(bool undoable) { return {Kind::Written, undoable}; }
    static ReplaceOutcome of(Kind kind) { return {kind, false}; }
    static ReplaceOutcome clipboardUnreadable(ClipboardReadFailure failure)
    {
        return {Kind::ClipboardUnreadable, false, failure};
    }

    bool operator==(const ReplaceOutcome&) const = default;
};

// The one place that touches other applications' text: reads the selection of the app in front
// and writes a new text back in its place. Over the accessibility bus where the app allows it,
// else by a synthetic Ctrl+C or Ctrl+V with the user's clipboard (every format) put back after:
// taken aside whole before the key goes out, or, when that cannot be done, no key goes out and
// the clipboard is not touched.
// Text in this program's own windows is read from and written to the widgets directly.
//
// Main thread only. The operations suspend at their waits and other work runs meanwhile; the
// caller keeps a second capture or replacement from starting while one runs. Cancelling the token
// only shortens the waits that guard nothing: each step still runs to an outcome, and the waits
// that keep the user's clipboard safe (for the app's copy, for the target to fetch our paste) are
// never cut short.
class TextBridge
{
public:
    using CaptureError = scrivlet::CaptureError;

    // Chromium-family browsers (desktop-entry ids): they build their accessibility tree lazily, so
    // with no focus reported, the capture waits a moment for it.
    static const QSet<QString>& chromiumDesktopEntryIds();
    // At most this many elements are examined when the focused field is searched for, for at
    // most this long: each is a round trip to the app, and a large app (Kate: 800 elements in
    // 2 to 4 s) would keep the user waiting for a search that ends in a copy all the same.
    static constexpr int focusSearchLimit = 800;
    static constexpr std::chrono::milliseconds focusSearchTime {250};
    // How long a paste waits for the target to fetch the text; past it the paste counts as
    // failed and the text is left on the clipboard.
    static constexpr std::chrono::milliseconds pasteFetchLimit {3000};
    // How long the app gets to answer the copy that looks at its selection right before a paste.
    // It copied that selection moments ago, so it answers unless it has none now (most apps copy
    // nothing then) or is busy: a busy app gets the time to answer rather than a refusal on a guess.
    static constexpr std::chrono::milliseconds checkCopyLimit {2000};
    // How long an app whose paste only inserts has to say what it has selected once it has been
    // sent a key: it answers after handling the key, however long that takes it.
    static constexpr std::chrono::milliseconds selectionAfterKeyLimit {5000};
    // How long an app that did not answer a Ctrl+C in time is watched for a late answer, which
    // would take the place of what the clipboard holds by then.
    static constexpr std::chrono::milliseconds lateCopyWatch {10000};
    // How long a synthetic key waits for the user to let go of the modifiers and the shortcut's
    // key: a key sent while one is held goes out as another combination (Ctrl+Shift+C opens a
    // browser's inspector).
    static constexpr std::chrono::milliseconds modifierReleaseLimit {1500};
    // How long a selection made again over the bus may take to show: a browser says yes at once
    // and makes it a moment later, in its page's process, after whatever the page still had to
    // handle; a busy one gets the time to show it rather than a refusal on a guess.
    static constexpr std::chrono::milliseconds reselectLimit {5000};
    // How long a field read over the bus may take to show a paste the app has taken (a busy
    // browser's page puts it in a while after), and to show it taken back by an undo.
    static constexpr std::chrono::milliseconds pasteShownLimit {5000};
    // How long the pasted text stays on the clipboard after the target last fetched it. Chromium
    // fetches the text twice for one paste (for its page's paste event, then to insert it) and
    // inserts nothing when the clipboard changed hands in between: on a busy machine (load 40 to
    // 60 on 8 cores) the second fetch came up to 0.84 s after the first. What the app does
    // between its fetches is its own work, which the time it took for the first does not
    // foretell: the hold is fixed, well above the longest gap seen.
    static constexpr std::chrono::milliseconds pasteHold {1500};

    explicit TextBridge(Desktop desktop);
    ~TextBridge();
    TextBridge(const TextBridge&) = delete;
    TextBridge& operator=(const TextBridge&) = delete;

    // The program's bridge, over the running desktop (Desktop::system()).
    static TextBridge& shared();

    // Keeps what the user types from here on away from the app in front, until a window of ours
    // takes the keyboard and the keys kept meanwhile (KeyboardHold). Call it from the shortcut's
    // handler. A capture under the hold lets its synthetic keys through.
    bool holdKeyboard();
    // Whether that hold is on: the window it was taken for does not have the keyboard yet.
    bool isHoldingKeyboard() const;
    // The keys the hold has kept so far, in the order typed; kept no longer.
    QList<HeldKey> takeHeldKeys();
    // Gives the keyboard back and drops what the hold kept: the window it was taken for will not
    // come.
    void dropKeyboardHold();

    // The user's selection in the app in front. With nothing selected, `allowWholeField` lets
    // the whole content of the focused field be taken instead. A terminal's selection is read
    // from the primary selection it offers, with no key sent (and never the whole field).
    QCoro::Task<Expected<TextCapture, CaptureError>> capture(bool allowWholeField, CancelToken token);

    // Writes `text` where `capture` was taken: into the own widget; else, with the captured app
    // brought back to the front, through the accessibility bus when `preferAccessibility` and the capture
    // allow it, otherwise by a synthetic paste. Never into a terminal. A paste counts as written
    // once the app has taken the text.
    // Only the captured text is ever replaced: right before the write the app's selection is looked
    // at (on the bus; by a fresh copy for a copied capture), and when it is no longer that text
    // (the user clicked, typed or selected something else meanwhile) nothing is written.
    QCoro::Task<ReplaceOutcome> replace(TextCapture capture, QString text, bool preferAccessibility, CancelToken token);

    // What a write over a field read on the bus replaces, as the field showed it last: the range
    // selected (in the field's units) and the field's whole text around it.
    struct ShownSelection
    {
        TextRange range;
        QString value;

        bool operator==(const ShownSelection&) const = default;
    };

    // Every synthetic key below goes to `window` (the top-level window the text was captured
    // from; 0 when none is known) and nowhere else: when another window has the keyboard as the
    // key is due, it is not sent.

    // A synthetic Ctrl+C with the user's clipboard saved before and put back after; the copied
    // text, or none when the app copied nothing within half a second (its answer may still come:
    // it is then undone, see `lateCopyWatch`). When the clipboard cannot be saved whole, a key is
    // still held, or the key cannot go to `window`, no key is sent, the clipboard is left as it
    // was, and the refusal is the answer.
    QCoro::Task<Expected<std::optional<QString>, CaptureError>> copyViaClipboard(
        std::uint64_t window, CancelToken token);
    // A synthetic Ctrl+V of `text`, marked transient; whether the target took it (within
    // `pasteFetchLimit`). The user's clipboard comes back once the target is done with the text
    // (it has not fetched it for `pasteHold`), unless someone wrote to the clipboard since. A
    // text never taken stays on the clipboard, so the user can paste it by hand. When the
    // clipboard cannot be saved whole, nothing is pasted and the clipboard is as it was; when the
    // key cannot go to `window`, the text is left on the clipboard. The outcome to report is the
    // answer then.
    // With `over`, the paste goes only over that capture's text: right before the key (the
    // clipboard saved, the keys let go) the app must still have exactly it selected (looked at
    // over the bus, the captured field holding the focus; or copied again, under the same saved
    // clipboard, so a large one is read once). Otherwise nothing is sent, the user's clipboard is
    // back as it was, and the answer says why (`SelectionChanged`, `KeysHeld`, `NoAnswer`).
    // `shown`, when given, is set to what the field showed right before the key, where it was
    // looked at over the bus and can be read back.
    QCoro::Task<Expected<bool, ReplaceOutcome>> pasteViaClipboard(std::uint64_t window, QString text,
        const TextCapture* over, CancelToken token, std::optional<ShownSelection>* shown = nullptr);

    // Waits, at most `modifierReleaseLimit`, until no modifier and not the key of the latest
    // global shortcut is held (while that shortcut's grab is active, synthetic keys would come
    // back to us), nor any of `strokeKeys`, the keys of the stroke about to be sent (the user still
    // holding a letter typed right after the shortcut: pressed while it is down, the stroke's key
    // would be dropped); whether they were let go.
    QCoro::Task<bool> waitForModifierRelease(CancelToken token, QList<NativeKey> strokeKeys = {});

private:
    Expected<TextCapture, CaptureError> captureOwnApp(bool allowWholeField);
    Expected<TextCapture, CaptureError> captureTerminal(const RunningApplication& terminal);
    QCoro::Task<Expected<TextCapture, CaptureError>> captureByCopy(TextCapture capture,
        AccessibleElementPointer element, bool allowWholeField, bool waitForTree, CancelToken token);
    QCoro::Task<Expected<TextCapture, CaptureError>> waitForChromiumFocus(TextCapture capture, CancelToken token);
    // The app's focused element once the shortcut's keys are up and the focus their grab took
    // from the app's window is back (at most a second after). Under the keyboard hold the focus
    // stays away: the element announced last is the one.
    QCoro::Task<AccessibleElementPointer> focusAfterGrab(
        RunningApplication front, AccessibleElementPointer application, CancelToken token);
    // Waits while `waiting` holds, at most `limit`, looking again at every focus change.
    QCoro::Task<> waitOnFocusWhile(std::function<bool()> waiting, std::chrono::milliseconds limit, CancelToken token);
    Expected<TextCapture, CaptureError> captureWholeField(TextCapture capture, const AccessibleElementPointer& element);
    TextCapture selectionCapture(TextCapture capture, const AccessibleElementPointer& element, const QString& text,
        std::optional<TextRange> range);
    // The range of the selected `text` in the field's `value`: `range` as read when it covers
    // that text there, else where the text is once only in the field, else the range read once
    // more when that one covers it; none when the field does not tell where the text is. The
    // range and the text come from separate calls, and a slow app may answer one and not the
    // other (each call waits up to the bus's timeout), or answer both over a selection that moved.
    static std::optional<TextRange> rangeOfSelection(AccessibleElement& element, const QString& text,
        std::optional<TextRange> range, const std::optional<QString>& value);

    AccessibleElementPointer findFocusedTextElement(const AccessibleElementPointer& application, int limit);
    static bool isSecureField(AccessibleElement& element);
    // Whether `application`'s focus is, or is announced to be, on a password field: no key may
    // go there.
    bool focusIsOnPasswordField(const std::optional<RunningApplication>& application);
    static bool isEditableTextElement(AccessibleElement& element);
    static bool isTextRole(AccessibleRole role);

    std::optional<ScreenRect> boundsForRange(AccessibleElement& element, std::optional<TextRange> range);
    std::optional<ScreenRect> elementFrame(AccessibleElement& element);
    // A box at the mouse pointer; none when the pointer cannot be read (the panels then take
    // their place without an anchor, rather than one at the screen's corner).
    std::optional<ScreenRect> pointerBox();
    static ScreenRect toScreenRect(const QRect& rect);

    bool isInFront(const RunningApplication& application);
    // `waitForModifierRelease`, until `deadline`.
    QCoro::Task<bool> waitForKeysUp(CancelToken token, QList<NativeKey> strokeKeys, QDeadlineTimer deadline);
    // Posts the stroke to `window` once no modifier and none of its keys is down, waiting for
    // them until `deadline` (`waitForKeysUp`): a key pressed after the wait saw it up (the next
    // letter of a word typed quickly) keeps the stroke back and is waited for in turn. `rightBefore`
    // runs right before each try. `KeyDown` when the keys were still down at the deadline.
    QCoro::Task<StrokeResult> postStrokeOnceKeysUp(CancelToken token, std::uint64_t window, NativeKey key,
        KeyModifiers modifiers, QDeadlineTimer deadline, std::function<void()> rightBefore = {});
    // Ctrl+`letter` once its keys are up, within `modifierReleaseLimit`.
    QCoro::Task<StrokeResult> postControlShortcut(
        CancelToken token, std::uint64_t window, char32_t letter, NativeKey fallback);
    NativeKey pasteKey();
    // Ctrl+V to `window` at once, with the clipboard told first that what the app asks for from
    // here on is its paste (`Clipboard::markPasteKey`).
    StrokeResult postPasteKey(std::uint64_t window);
    // Posts a synthetic stroke to `window` at once, through the keyboard hold when one is on;
    // nothing is sent when another window has the keyboard or one of the stroke's keys is down,
    // and the answer says which.
    StrokeResult postStrokeTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers);
    enum class ClipboardKeyResult {
        // Another window had the keyboard: the key was not sent.
        Withheld,
        // A modifier or the key stayed down: the key was not sent.
        KeyDown,
        // The app left the clipboard alone for half a second.
        Unanswered,
        // The app wrote the clipboard.
        Answered,
    };
    // Posts Ctrl+`key` to `window` once its keys are up (`postStrokeOnceKeysUp`, within
    // `modifierReleaseLimit`) and waits, at most `limit`, for the app to write the clipboard. An
    // app that did not answer in time is watched for its late answer (`watchForLateCopy`), which
    // would otherwise replace `contents`.
    QCoro::Task<ClipboardKeyResult> postAndAwaitClipboardChange(CancelToken token, std::uint64_t window, NativeKey key,
        std::chrono::milliseconds limit, const ClipboardSnapshot& contents);
    // How often the clipboard had changed, as this program and as the display server count.
    struct ClipboardChanges
    {
        std::uint64_t here = 0;
        std::uint64_t atTheServer = 0;
    };
    ClipboardChanges clipboardChanges();
    // The wait of `postAndAwaitClipboardChange`, for a key sent when the clipboard's changes
    // stood at `before`.
    QCoro::Task<ClipboardKeyResult> awaitClipboardChange(std::uint64_t window, ClipboardChanges before,
        std::chrono::milliseconds limit, const ClipboardSnapshot& contents);
    // After a Ctrl+C the app of `window` did not answer in time: the first change of the
    // clipboard it makes within `lateCopyWatch` is undone, the clipboard given back what it held
    // just before (`contents` at first; what this program wrote since, once it did). A change by
    // another program, or the next capture or write-back, ends the watch.
    void watchForLateCopy(std::uint64_t window, ClipboardSnapshot contents);
    void endLateCopyWatch();
    // What a write over `element` would replace, when it is still the captured text: in the field
    // unchanged since the capture, the captured range; once the field changed (or where the
    // captured text was in it is not known), a selection of exactly the captured text. That range
    // is selected afresh, and shown by the app, where it is not selected, and always `beforeAKey`
    // (a paste goes where the app's caret is when it handles the key, whatever it showed before).
    // Else why not; a field that tells neither its text nor its selection cannot be looked at, and
    // gets nothing on a guess.
    static QCoro::Task<Expected<ShownSelection, ReplaceOutcome::Kind>> checkCapturedSelection(
        const TextCapture& capture, AccessibleElement& element, bool beforeAKey);
    // Selects `range` over `text` in the field reading `value` (where the user left `users`
    // selected) afresh, and waits, at most `reselectLimit` a step, until the app shows it. A
    // browser answers from what its page told it last: a click the page has still to handle
    // does not show yet, and a paste would go where it puts the caret. The page handles the
    // request after that click, so once the app shows the range, the click has been handled and
    // undone by it. A range selected already is first made a caret at its end, so that the app
    // has something to show. Else why not: another selection by then (the user's), or the app
    // not showing it in time or (made again from the user's) not over `text`; then the user's
    // caret or selection is put back.
    static QCoro::Task<Expected<ShownSelection, ReplaceOutcome::Kind>> selectAfresh(
        const QString& text, AccessibleElement& element, TextRange range, QString value, TextRange users);
    // Waits, at most `reselectLimit`, until `element` shows `range` selected; the range it shows
    // last.
    static QCoro::Task<std::optional<TextRange>> waitUntilSelected(AccessibleElement& element, TextRange range);
    // The same right before a paste, and the field still holds the focus (a whole field: reads
    // as captured). The field as it showed it, where it can be read back.
    static QCoro::Task<Expected<std::optional<ShownSelection>, ReplaceOutcome::Kind>> checkCapturedSelectionInFocus(
        const TextCapture& capture, AccessibleElement& element);
    // How a field read over the bus reads after a write over `shown`.
    enum class FieldAfterWrite {
        // The text in place of the selection, the rest as it was.
        InPlace,
        AsBefore,
        // The text in place of another part of the field (a caret's empty one among them), the
        // rest as it was.
        Elsewhere,
        // Changed in another way.
        Otherwise,
        Unreadable,
    };
    // Watches `element` after a write of `text` over `shown`: as soon as it shows the text in
    // place, or, for a paste (one step of the app's), elsewhere on two reads in a row; else how
    // it reads once `limit` has passed. An app may show a write a while after it, and a write
    // over the bus in steps (its insertion after the selection, then the selection's deletion).
    static QCoro::Task<FieldAfterWrite> watchFieldAfterWrite(
        AccessibleElement& element, ShownSelection shown, QString text, std::chrono::milliseconds limit, bool pasted);
    // After a paste of `text` over `shown` in the captured field (`taken`: the app fetched it):
    // read back, "written" only where the field shows it in place of the captured text. A paste
    // the app put in at another place is taken back where one undo is known to do that and the
    // field then reads exactly as before (the outcome is then that the selection had changed);
    // else the outcome says what the field shows.
    QCoro::Task<ReplaceOutcome> confirmPaste(
        TextCapture capture, ShownSelection shown, QString text, bool taken, CancelToken token);
    // Sends one undo to `window` and waits, at most `pasteShownLimit`, until `element` reads
    // `before` again; whether it does.
    QCoro::Task<bool> takeBackPaste(
        AccessibleElement& element, std::uint64_t window, QString before, CancelToken token);
    // Right before a paste over a copied capture (the user's clipboard saved as `saved`): the
    // app's selection is copied again. None when it is exactly the captured text, else why no
    // paste may follow (the clipboard given back `saved`, or `text` left on it when the key
    // could not go).
    QCoro::Task<std::optional<ReplaceOutcome>> checkCopiedSelection(
        const TextCapture& capture, const QString& text, const ClipboardSnapshot& saved, CancelToken token);
    // Waits, at most a second, for `element` to say it has the focus again, once its window came
    // back to the front (GTK 3 says so a moment after the window has it).
    QCoro::Task<> waitForFocusBack(AccessibleElement& element, CancelToken token);
    // Whether the app of `capture` may be one whose paste inserts at the cursor and keeps the
    // selection: Tk on X11 and other toolkits old enough to name no process on their windows.
    static bool mayKeepSelectionOnPaste(const TextCapture& capture);
    // Writes `text` over the selection of such an app, which offers the captured text as its
    // selection. Its paste goes in at its cursor, which it tells nobody of; typed text takes the
    // place of the selection when the cursor is in it or at one of its ends, and goes in at the
    // cursor otherwise. So a space is typed first, and the selection the app offers then tells
    // which: gone (the space took its place: the space is taken out and the text pasted there),
    // or still there (the cursor is elsewhere: the space is taken out, nothing more is sent).
    QCoro::Task<ReplaceOutcome> typeOverKeptSelection(TextCapture capture, QString text, CancelToken token);
    struct PreparedPaste
    {
        // The user's clipboard, taken aside whole.
        ClipboardSnapshot saved;
        // The clipboard's change count once our text is offered.
        std::uint64_t ours = 0;
    };
    // Readies a paste of `text`: the user's clipboard saved, the keys let go, a copied capture
    // `over` copied again (`checkCopiedSelection`), our text offered, the keys looked at again,
    // `firstKey` (the first stroke's key) among them. Else why no key may follow, the clipboard
    // as it was (or the text left on it when the key could not go).
    QCoro::Task<Expected<PreparedPaste, ReplaceOutcome>> preparePaste(
        QString text, const TextCapture* over, NativeKey firstKey, CancelToken token);
    // After Ctrl+V of our text (the clipboard's change count `ours`): whether the target took it,
    // within `pasteFetchLimit`. The user's clipboard (`saved`) comes back once the target is done
    // (no fetch for `pasteHold`), unless someone wrote to it since; a text never taken stays on
    // the clipboard.
    QCoro::Task<bool> awaitPasteFetch(std::uint64_t ours, const ClipboardSnapshot& saved, const QString& text);
    // Leaves `text` on the clipboard, plain, for the user to paste by hand.
    ReplaceOutcome leftOnClipboard(const QString& text, ReplaceOutcome::Kind kind = ReplaceOutcome::Kind::Unconfirmed);
    // Whether one undo in the app is known to take back a paste into `element`.
    static bool undoesPaste(AccessibleElement& element);
    // The user's clipboard, whole; with the keyboard hold, if on, kept on for as long again, since
    // a slow owner may have taken longer than the hold lasts on its own.
    Expected<ClipboardSnapshot, ClipboardReadFailure> saveClipboard();

    Desktop m_desktop;
    // Set while an app's late answer to a Ctrl+C is watched for.
    std::unique_ptr<QObject> m_lateCopyWatch;
};

} // namespace scrivlet
