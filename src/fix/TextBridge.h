#pragma once

#include "core/CancelToken.h"
#include "core/Expected.h"
#include "fix/CaptureError.h"
#include "platform/Desktop.h"
#include "shell/TextCapture.h"

#include <QCoroTask>
#include <QSet>

#include <array>
#include <chrono>
#include <functional>

namespace scrivlet {

// How a write-back went (TextBridge::replace).
struct ReplaceOutcome
{
    enum class Kind {
        // The text is in place: read back through the bus, or pasted and taken by the app.
        Written,
        // Pasted, but the app never took the text, or its field reads as before; or not pasted,
        // the focus being on a password field by then: the text waits on the clipboard, to be
        // pasted by hand.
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
        // Pasted, but another window had the keyboard when the selection the paste left behind
        // was to be cut: the text is in, and so is the original.
        OriginalKept,
        // What the app has selected by then is not the captured text (the user clicked, selected
        // something else or typed there meanwhile): nothing was sent after the look, nothing in
        // the app changed, and the user's clipboard is as it was.
        SelectionChanged,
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
    // The roles that count as text inputs.
    static constexpr std::array textRoles {
        AccessibleRole::TextArea, AccessibleRole::TextField, AccessibleRole::ComboBox, AccessibleRole::SearchField};
    // At most this many elements are examined when the focused field is searched for, for at
    // most this long: each is a round trip to the app, and a large app (Kate: 800 elements in
    // 2 to 4 s) would keep the user waiting for a search that ends in a copy all the same.
    static constexpr int focusSearchLimit = 800;
    static constexpr std::chrono::milliseconds focusSearchTime {250};
    // How long a paste waits for the target to fetch the text; past it the paste counts as
    // failed and the text is left on the clipboard.
    static constexpr std::chrono::milliseconds pasteFetchLimit {3000};
    // Some apps (Chromium) fetch the pasted text several times for one paste, tens of
    // milliseconds apart: the user's clipboard comes back once the target has not fetched it for
    // this long.
    static constexpr std::chrono::milliseconds pasteSettle {200};

    explicit TextBridge(Desktop desktop);

    // The program's bridge, over the running desktop (Desktop::system()).
    static TextBridge& shared();

    // Keeps what the user types from here on away from the app in front, until a window of ours
    // takes the keyboard and the keys kept meanwhile (KeyboardHold). Call it from the shortcut's
    // handler. A capture under the hold lets its synthetic keys through.
    bool holdKeyboard();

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

    // Every synthetic key below goes to `window` (the top-level window the text was captured
    // from; 0 when none is known) and nowhere else: when another window has the keyboard as the
    // key is due, it is not sent.

    // A synthetic Ctrl+C with the user's clipboard saved before and put back after; the copied
    // text, or none when the app copied nothing within half a second. When the clipboard cannot
    // be saved whole, or the key cannot go to `window`, no key is sent, the clipboard is left as
    // it was, and the refusal is the answer.
    QCoro::Task<Expected<std::optional<QString>, CaptureError>> copyViaClipboard(
        std::uint64_t window, CancelToken token);
    // A synthetic Ctrl+V of `text`, marked transient; whether the target took it (within
    // `pasteFetchLimit`). The user's clipboard comes back once the target has stopped fetching
    // the text, unless someone wrote to it since; a text never taken stays on the clipboard, so
    // the user can paste it by hand. When the clipboard cannot be saved whole, nothing is pasted
    // and the clipboard is as it was; when the key cannot go to `window`, the text is left on the
    // clipboard. The outcome to report is the answer then.
    // With `replacing`, the app's selection is copied first (under the same saved clipboard, so a
    // large one is read once) and the paste is made only when it is exactly that text; otherwise
    // the answer is `SelectionChanged`, with the user's clipboard back as it was.
    QCoro::Task<Expected<bool, ReplaceOutcome>> pasteViaClipboard(
        std::uint64_t window, QString text, std::optional<QString> replacing, CancelToken token);

    // Waits, at most 0.8 s, until no modifier and not the key of the latest global shortcut is
    // held: while that shortcut's grab is active, synthetic keys would come back to us.
    QCoro::Task<> waitForModifierRelease(CancelToken token);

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

    AccessibleElementPointer findFocusedTextElement(const AccessibleElementPointer& application, int limit);
    static bool isSecureField(AccessibleElement& element);
    // Whether `application`'s focus is, or is announced to be, on a password field: no key may
    // go there.
    bool focusIsOnPasswordField(const std::optional<RunningApplication>& application);
    static bool isEditableTextElement(AccessibleElement& element);
    static bool isTextRole(AccessibleRole role);

    std::optional<ScreenRect> boundsForRange(AccessibleElement& element, std::optional<TextRange> range);
    std::optional<ScreenRect> elementFrame(AccessibleElement& element);
    ScreenRect pointerBox();
    static ScreenRect toScreenRect(const QRect& rect);

    bool isInFront(const RunningApplication& application);
    bool postControlShortcut(std::uint64_t window, char32_t letter, NativeKey fallback);
    // Posts a synthetic stroke to `window`, through the keyboard hold when one is on; false, with
    // nothing sent, when another window has the keyboard.
    bool postKeyTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers);
    enum class ClipboardKeyResult {
        // Another window had the keyboard: the key was not sent.
        Withheld,
        // The app left the clipboard alone for half a second.
        Unanswered,
        // The app wrote the clipboard.
        Answered,
    };
    // Posts Ctrl+`key` to `window` and waits, at most half a second, for the app to write the
    // clipboard.
    QCoro::Task<ClipboardKeyResult> postAndAwaitClipboardChange(std::uint64_t window, NativeKey key);
    // Whether the text a write over `element` would replace is still the captured one: the field
    // unchanged since the capture (the captured range is selected again when the user only moved
    // the caret or the selection), or, once it changed, a selection of exactly the captured text.
    static bool selectsCapturedText(const TextCapture& capture, AccessibleElement& element);
    // Whether the app of `capture` may be one whose paste inserts at the cursor and keeps the
    // selection (Tk on X11 and other toolkits old enough to name no process on their windows),
    // and still offers the captured text as its selection.
    bool mayKeepSelectionOnPaste(const TextCapture& capture);
    // Leaves `text` on the clipboard, plain, for the user to paste by hand.
    ReplaceOutcome leftOnClipboard(const QString& text, ReplaceOutcome::Kind kind = ReplaceOutcome::Kind::Unconfirmed);
    // Whether one undo in the app is known to take back a paste into `element`.
    static bool undoesPaste(AccessibleElement& element);
    // Whether `element` reads other than `before` (or cannot be read) within half a second.
    QCoro::Task<bool> changesFrom(AccessibleElement& element, QString before);
    // Ctrl+X with the user's clipboard saved before and put back after; nothing when it cannot be
    // saved whole. False when another window had the keyboard, so that nothing was cut.
    QCoro::Task<bool> cutViaClipboard(std::uint64_t window, CancelToken token);
    // The user's clipboard, whole; with the keyboard hold, if on, kept on for as long again, since
    // a slow owner may have taken longer than the hold lasts on its own.
    Expected<ClipboardSnapshot, ClipboardReadFailure> saveClipboard();

    Desktop m_desktop;
};

} // namespace scrivlet
