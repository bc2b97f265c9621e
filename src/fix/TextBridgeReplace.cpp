// The writing side of the text bridge: putting a new text where a capture was taken.
#include "fix/TextBridge.h"

#include "core/Pause.h"
#include "fix/TextBridgeOwnText.h"

#include <QDeadlineTimer>

using namespace std::chrono_literals;

namespace scrivlet {
namespace {

// About a second for the captured app to come back to the front.
constexpr int activationChecks = 50;
constexpr std::chrono::milliseconds activationCheckInterval = 20ms;
// Time for the app to settle after coming to the front, and after a select-all.
constexpr std::chrono::milliseconds activationSettle = 80ms;
constexpr std::chrono::milliseconds selectAllSettle = 60ms;
// How long a pasted text may take to be read back over the bus, and how often it is looked at.
constexpr std::chrono::milliseconds readBackLimit = 500ms;
constexpr std::chrono::milliseconds readBackInterval = 20ms;
// How long the captured field may take to say it has the focus again once its window is back.
constexpr std::chrono::milliseconds focusBackLimit = 1000ms;

} // namespace

bool TextBridge::isInFront(const RunningApplication& application)
{
    const std::optional<RunningApplication> front = m_desktop.workspace.frontApplication();
    return front && front->isSameApplication(application);
}

QCoro::Task<ReplaceOutcome> TextBridge::replace(
    TextCapture capture, QString text, bool preferAccessibility, CancelToken token)
{
    // Whatever an earlier copy left to come belongs to that run.
    endLateCopyWatch();
    if (!capture.canWriteBack())
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::NotWritable);
    if (capture.source == TextCapture::Source::OwnApp && capture.textView && capture.ownRange) {
        OwnText::replace(*capture.textView, *capture.ownRange, text);
        co_return ReplaceOutcome::written(true);
    }

    const AccessibleElementPointer element = capture.element;
    if (capture.app && !isInFront(*capture.app)) {
        m_desktop.workspace.activate(*capture.app);
        for (int check = 0; check < activationChecks; ++check) {
            if (!isInFront(*capture.app))
                co_await pause(activationCheckInterval, token);
        }
        if (!isInFront(*capture.app)) {
            // The text is the user's to paste by hand now: plain, unmarked, nothing to restore.
            m_desktop.clipboard.setText(text);
            co_return ReplaceOutcome::of(ReplaceOutcome::Kind::Stranded);
        }
        co_await pause(activationSettle, token);
    }

    const std::uint64_t window = capture.app ? capture.app->window : 0;
    if (capture.wholeField && element) {
        // Typed into since: a select-all now would take the user's new words with it.
        const std::optional<QString> value = element->value();
        if (value && *value != capture.text)
            co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
        const std::int64_t length = element->textLength(value.value_or(capture.text));
        const TextRange whole {0, length};
        // A selection the app takes is read back: one it refused or put elsewhere is made by keys.
        if (!element->setSelectedRange(whole) || element->selectedRange().value_or(whole) != whole) {
            if (focusIsOnPasswordField(capture.app))
                co_return leftOnClipboard(text);
            if (!co_await waitForModifierRelease(token))
                co_return ReplaceOutcome::of(ReplaceOutcome::Kind::KeysHeld);
            if (!postControlShortcut(window, U'a', UsKeyPositions::a))
                co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
            co_await pause(selectAllSettle, token);
        }
    }

    // A write over the bus goes to the captured field whatever has the keyboard; a paste looks
    // at the field itself, right before its key.
    if (preferAccessibility && element && capture.source == TextCapture::Source::Accessibility) {
        if (!capture.wholeField) {
            if (const std::optional<ReplaceOutcome::Kind> refused = co_await checkCapturedSelection(capture, *element))
                co_return ReplaceOutcome::of(*refused);
        }
        const std::optional<QString> before = element->value();
        if (element->setSelectedText(text)) {
            const std::optional<QString> after = element->value();
            // A write that cannot be read back is taken as done; one that changed nothing is not.
            // The bus writes an insertion and a deletion: two steps for the app's undo.
            if (!before || !after || *after != *before)
                co_return ReplaceOutcome::written(false);
        }
    }

    // The user may have moved into a password field since: no key goes there.
    if (focusIsOnPasswordField(capture.app))
        co_return leftOnClipboard(text);

    // A paste replaces the selection in most apps. One that may only insert at its cursor and
    // offers the captured text as its selection is written another way. A busy app is given the
    // time to say what it has selected; one that does not gets no key on a guess.
    if (mayKeepSelectionOnPaste(capture)) {
        const Expected<std::optional<QString>, ClipboardReadFailure> offered
            = m_desktop.clipboard.selectionOffered(*capture.app, checkCopyLimit);
        if (!offered)
            co_return ReplaceOutcome::of(ReplaceOutcome::Kind::NoAnswer);
        if (*offered == capture.text)
            co_return co_await typeOverKeptSelection(std::move(capture), std::move(text), token);
    }
    // Where the field can be read back, a paste that leaves it as it was did not land, whatever the
    // app fetched.
    const std::optional<QString> before
        = capture.source == TextCapture::Source::Accessibility && element ? element->value() : std::nullopt;
    // Only over the captured text: what the app has selected is looked at once more right before
    // the key (the user may have clicked, typed or selected something else meanwhile).
    const Expected<bool, ReplaceOutcome> pasted = co_await pasteViaClipboard(window, text, &capture, token);
    if (!pasted)
        co_return pasted.error();
    if (!*pasted)
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::Unconfirmed);
    if (before && !co_await changesFrom(*element, *before))
        co_return leftOnClipboard(text);
    // A field never found may be one that keeps no undo.
    co_return ReplaceOutcome::written(element && undoesPaste(*element));
}

QCoro::Task<ReplaceOutcome> TextBridge::typeOverKeptSelection(TextCapture capture, QString text, CancelToken token)
{
    Clipboard& clipboard = m_desktop.clipboard;
    const std::uint64_t window = capture.app->window;
    // Our text is offered before the first key, so the app's paste takes it at once.
    const Expected<PreparedPaste, ReplaceOutcome> prepared = co_await preparePaste(text, &capture, token);
    if (!prepared)
        co_return prepared.error();
    const ClipboardSnapshot& saved = prepared->saved;
    const std::uint64_t ours = prepared->ours;
    Keyboard& keyboard = m_desktop.keyboard;
    if (!postKeyTo(window, keyboard.keyForLetter(U' ', UsKeyPositions::space), 0))
        co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
    // The app answers once it has handled the space, however busy it is.
    const Expected<std::optional<QString>, ClipboardReadFailure> selected
        = clipboard.selectionOffered(*capture.app, selectionAfterKeyLimit);
    // Wherever the space went, the cursor is right after it: Backspace takes it out again.
    const bool spaceTakenOut = postKeyTo(window, keyboard.backSpaceKey(UsKeyPositions::backSpace), 0);
    if (selected && *selected == capture.text) {
        // The selection is still there: the space went in at a cursor away from it, and a paste
        // would have gone there too.
        if (!spaceTakenOut)
            co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
        if (clipboard.changeCount() == ours)
            clipboard.restore(saved);
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::CursorElsewhere);
    }
    if (!selected || *selected) {
        // No answer, or another selection: where the space went is not known, and no more is
        // guessed. Typed text replaces a selection the cursor is in: what the app had selected
        // may be gone, and the fixed text waits on the clipboard, to go in its place.
        co_return leftOnClipboard(
            text, spaceTakenOut ? ReplaceOutcome::Kind::Unconfirmed : ReplaceOutcome::Kind::KeyboardElsewhere);
    }
    // The space took the selection's place, and is out again: the text goes in there.
    if (!spaceTakenOut || !postPasteKey(window))
        co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
    if (!co_await awaitPasteFetch(ours, saved, text))
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::Unconfirmed);
    // Three steps for the app's undo: the space, Backspace and the paste.
    co_return ReplaceOutcome::written(false);
}

QCoro::Task<std::optional<ReplaceOutcome::Kind>> TextBridge::checkCapturedSelection(
    const TextCapture& capture, AccessibleElement& element)
{
    constexpr auto changed = ReplaceOutcome::Kind::SelectionChanged;
    // Still selected where it was captured, the usual case: two small reads tell.
    const std::optional<TextRange> current = element.selectedRange();
    std::optional<QString> selected;
    if (capture.accessibleRange && current == capture.accessibleRange) {
        selected = element.selectedText();
        if (selected)
            co_return *selected == capture.text ? std::nullopt : std::optional(changed);
    }
    // The field as it was: the user at most moved the caret or selected something else in it, and
    // the captured range is the captured text. It is selected again, and read back.
    const std::optional<QString> value = element.value();
    if (value && value == capture.accessibleValue) {
        if (!capture.accessibleRange || !current || *current == *capture.accessibleRange)
            co_return std::nullopt;
        co_return co_await selectCapturedRangeAgain(capture, element, *current);
    }
    // The text changed (or was not read whole): where the captured text is now is not known, so
    // only a selection of exactly that text may be replaced. A field that tells neither its text
    // nor its selection any more cannot be looked at, and is written as it always was.
    if (!selected)
        selected = element.selectedText();
    if ((!value && !selected) || selected == capture.text)
        co_return std::nullopt;
    co_return changed;
}

QCoro::Task<std::optional<ReplaceOutcome::Kind>> TextBridge::selectCapturedRangeAgain(
    const TextCapture& capture, AccessibleElement& element, TextRange users)
{
    const TextRange captured = *capture.accessibleRange;
    // An app may refuse the selection: the user's stays.
    if (!element.setSelectedRange(captured))
        co_return ReplaceOutcome::Kind::SelectionChanged;
    // A browser says yes at once and makes the selection a moment later, and may show a step on
    // the way there: until the app shows the range, it is waited for.
    std::optional<TextRange> now = element.selectedRange();
    const QDeadlineTimer deadline(reselectLimit);
    while (now != captured && !deadline.hasExpired()) {
        co_await pause(readBackInterval, CancelToken());
        now = element.selectedRange();
    }
    if (now == captured && element.selectedText() == capture.text)
        co_return std::nullopt;
    if (now != users && now != captured) {
        // The user selected again meanwhile: that is theirs.
        co_return ReplaceOutcome::Kind::SelectionChanged;
    }
    // Not made in time, or not over the captured text: the user's caret or selection is put back,
    // so that a selection the app makes later, or made wrong, does not stay.
    element.setSelectedRange(users);
    co_return now == users ? ReplaceOutcome::Kind::NoAnswer : ReplaceOutcome::Kind::SelectionChanged;
}

QCoro::Task<std::optional<ReplaceOutcome::Kind>> TextBridge::checkCapturedSelectionInFocus(
    const TextCapture& capture, AccessibleElement& element)
{
    // The paste goes where the keyboard is: another field of the app (a click into it) would get it.
    if (element.isFocused() == false)
        co_return ReplaceOutcome::Kind::SelectionChanged;
    if (capture.wholeField) {
        const std::optional<QString> value = element.value();
        if (!value || *value == capture.text)
            co_return std::nullopt;
        co_return ReplaceOutcome::Kind::SelectionChanged;
    }
    co_return co_await checkCapturedSelection(capture, element);
}

QCoro::Task<std::optional<ReplaceOutcome>> TextBridge::checkCopiedSelection(
    const TextCapture& capture, const QString& text, const ClipboardSnapshot& saved)
{
    // A field on the bus that shows a caret alone has nothing selected, whatever a copy there
    // gives: some apps copy the whole line then (Kate), which may be the captured text itself.
    if (const AccessibleElementPointer& element = capture.element) {
        const std::optional<TextRange> range = element->selectedRange();
        if (range && range->length == 0 && element->selectedText() == QString())
            co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
    }
    const NativeKey c = m_desktop.keyboard.keyForLetter(U'c', UsKeyPositions::c);
    const std::uint64_t window = capture.app ? capture.app->window : 0;
    switch (co_await postAndAwaitClipboardChange(window, c, checkCopyLimit, saved)) {
    case ClipboardKeyResult::Withheld:
        co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
    case ClipboardKeyResult::Unanswered:
        // Nothing selected there now, or the app is too busy to say: the clipboard was not
        // touched, and a late answer will be undone.
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
    case ClipboardKeyResult::Answered:
        break;
    }
    if (m_desktop.clipboard.text() != capture.text) {
        m_desktop.clipboard.restore(saved);
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
    }
    co_return std::nullopt;
}

QCoro::Task<> TextBridge::waitForFocusBack(AccessibleElement& element, CancelToken token)
{
    co_await waitOnFocusWhile([&element] { return element.isFocused() == false; }, focusBackLimit, token);
}

ReplaceOutcome TextBridge::leftOnClipboard(const QString& text, ReplaceOutcome::Kind kind)
{
    m_desktop.clipboard.setText(text);
    return ReplaceOutcome::of(kind);
}

bool TextBridge::undoesPaste(AccessibleElement& element)
{
    // GTK before 4 keeps no undo history in its entries and text views. Its source view (gedit)
    // keeps one, but reads on the bus just like a plain text view: no field of GTK 2 or 3 is
    // promised an undo. A toolkit version that cannot be read counts as an old one.
    const std::optional<WidgetToolkit> toolkit = element.widgetToolkit();
    if (!toolkit || toolkit->name.compare(QLatin1String("gtk"), Qt::CaseInsensitive) != 0)
        return true;
    bool known = false;
    const int major = toolkit->version.section(QLatin1Char('.'), 0, 0).toInt(&known);
    return known && major >= 4;
}

QCoro::Task<bool> TextBridge::changesFrom(AccessibleElement& element, QString before)
{
    // An app may tell the bus of its new text a little after the paste (Chromium).
    const QDeadlineTimer deadline(readBackLimit);
    while (true) {
        const std::optional<QString> now = element.value();
        if (!now || *now != before)
            co_return true;
        if (deadline.hasExpired())
            co_return false;
        co_await pause(readBackInterval, CancelToken());
    }
}

bool TextBridge::mayKeepSelectionOnPaste(const TextCapture& capture)
{
    // The toolkits that replace the selection on paste (GTK, Qt, Chromium, Firefox, LibreOffice)
    // name their process on their windows; Tk and the X toolkits older than it do not.
    return capture.source == TextCapture::Source::Clipboard && !capture.wholeField && capture.app
        && capture.app->processId == 0;
}

} // namespace scrivlet
