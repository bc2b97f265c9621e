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
// How long a write the app did not say it took may take to be read back over the bus, and how
// often a field is looked at.
constexpr std::chrono::milliseconds readBackLimit = 500ms;
constexpr std::chrono::milliseconds readBackInterval = 20ms;
// How long the captured field may take to say it has the focus again once its window is back.
constexpr std::chrono::milliseconds focusBackLimit = 1000ms;

// Whether `now` is `before` with `text` in place of its part [start, end): exactly, or with only
// its white space made otherwise (a single-line field makes line breaks spaces, a page may make
// spaces non-breaking ones).
bool holdsInPlace(const QString& before, qsizetype start, qsizetype end, const QString& now, const QString& text)
{
    const QStringView head = QStringView(before).left(start);
    const QStringView tail = QStringView(before).mid(end);
    if (now.size() < head.size() + tail.size() || !now.startsWith(head) || !now.endsWith(tail))
        return false;
    const QString put = now.mid(head.size(), now.size() - head.size() - tail.size());
    if (put == text)
        return true;
    const QString simplified = text.simplified();
    return !simplified.isEmpty() && put.simplified() == simplified;
}

// Whether `now` is `before` with `text` in place of one part of it (empty for a caret): where a
// paste goes when the app's caret or selection is there by the time it handles the key.
bool holdsOnceSomewhere(const QString& before, const QString& now, const QString& text)
{
    const qsizetype replaced = before.size() + text.size() - now.size();
    if (text.isEmpty() || replaced < 0)
        return false;
    qsizetype head = 0;
    while (head < before.size() && head < now.size() && before.at(head) == now.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() && tail < now.size()
        && before.at(before.size() - 1 - tail) == now.at(now.size() - 1 - tail))
        ++tail;
    // The part replaced starts within the common head, and what follows it within the common tail.
    const qsizetype last = std::min(head, before.size() - replaced);
    for (qsizetype at = std::max<qsizetype>(0, before.size() - replaced - tail); at <= last; ++at) {
        if (QStringView(now).mid(at, text.size()) == text
            && QStringView(now).mid(at + text.size()) == QStringView(before).mid(at + replaced))
            return true;
    }
    return false;
}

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
            switch (co_await postControlShortcut(token, window, U'a', UsKeyPositions::a)) {
            case StrokeResult::KeyDown:
                co_return ReplaceOutcome::of(ReplaceOutcome::Kind::KeysHeld);
            case StrokeResult::KeyboardElsewhere:
                co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
            case StrokeResult::Sent:
                break;
            }
            co_await pause(selectAllSettle, token);
        }
    }

    // A write over the bus goes to the captured field whatever has the keyboard; a paste looks
    // at the field itself, right before its key.
    if (preferAccessibility && element && capture.source == TextCapture::Source::Accessibility) {
        std::optional<ShownSelection> shown;
        if (capture.wholeField) {
            if (const std::optional<QString> value = element->value())
                shown = ShownSelection {{0, element->textLength(*value)}, *value};
        } else {
            const Expected<ShownSelection, ReplaceOutcome::Kind> checked
                = co_await checkCapturedSelection(capture, *element, false);
            if (!checked)
                co_return ReplaceOutcome::of(checked.error());
            shown = *checked;
        }
        if (element->setSelectedText(text)) {
            // A write that cannot be read back is taken as done; one that changed nothing is not.
            // The bus writes an insertion and a deletion: two steps for the app's undo. A browser
            // shows them a moment later, its page's process having made them.
            if (!shown)
                co_return ReplaceOutcome::written(false);
            switch (co_await watchFieldAfterWrite(*element, *shown, text, readBackLimit, false)) {
            case FieldAfterWrite::InPlace:
            case FieldAfterWrite::Unreadable:
                co_return ReplaceOutcome::written(false);
            case FieldAfterWrite::Elsewhere:
                co_return ReplaceOutcome::of(ReplaceOutcome::Kind::Misplaced);
            case FieldAfterWrite::Otherwise:
                co_return ReplaceOutcome::of(ReplaceOutcome::Kind::ChangedOtherwise);
            case FieldAfterWrite::AsBefore:
                break;
            }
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
    // Only over the captured text: what the app has selected is looked at once more right before
    // the key (the user may have clicked, typed or selected something else meanwhile). Where the
    // field can be read, it is read back after: only what it shows counts, whatever the app
    // fetched.
    std::optional<ShownSelection> shown;
    const Expected<bool, ReplaceOutcome> pasted = co_await pasteViaClipboard(window, text, &capture, token, &shown);
    if (!pasted)
        co_return pasted.error();
    if (shown)
        co_return co_await confirmPaste(std::move(capture), std::move(*shown), std::move(text), *pasted, token);
    // Not taken within the wait: the app may still take it (the text waits on the clipboard).
    if (!*pasted)
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::Pending);
    // A field never found may be one that keeps no undo.
    co_return ReplaceOutcome::written(element && undoesPaste(*element));
}

QCoro::Task<ReplaceOutcome> TextBridge::confirmPaste(
    TextCapture capture, ShownSelection shown, QString text, bool taken, CancelToken token)
{
    AccessibleElement& element = *capture.element;
    // A text the app took is put in a moment later, by a busy browser's page a while later.
    switch (co_await watchFieldAfterWrite(element, shown, text, taken ? pasteShownLimit : readBackLimit, true)) {
    case FieldAfterWrite::InPlace:
        co_return ReplaceOutcome::written(undoesPaste(element));
    case FieldAfterWrite::AsBefore:
    case FieldAfterWrite::Unreadable:
        co_return leftOnClipboard(text, ReplaceOutcome::Kind::Pending);
    case FieldAfterWrite::Otherwise:
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::ChangedOtherwise);
    case FieldAfterWrite::Elsewhere:
        break;
    }
    // The app's caret or selection had moved by the time it handled the key (a click that reached
    // it just before): the text went in there. One undo takes it out where the field keeps an
    // undo, and the field read again tells whether it is exactly as it was.
    const std::uint64_t window = capture.app ? capture.app->window : 0;
    if (undoesPaste(element) && co_await takeBackPaste(element, window, shown.value, token))
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
    const std::optional<QString> now = element.value();
    if (now == shown.value)
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
    co_return ReplaceOutcome::of(now && holdsOnceSomewhere(shown.value, *now, text)
            ? ReplaceOutcome::Kind::Misplaced
            : ReplaceOutcome::Kind::ChangedOtherwise);
}

QCoro::Task<bool> TextBridge::takeBackPaste(
    AccessibleElement& element, std::uint64_t window, QString before, CancelToken token)
{
    if (co_await postControlShortcut(token, window, U'z', UsKeyPositions::z) != StrokeResult::Sent)
        co_return false;
    const QDeadlineTimer deadline(pasteShownLimit);
    while (element.value() != before) {
        if (deadline.hasExpired())
            co_return false;
        co_await pause(readBackInterval, CancelToken());
    }
    co_return true;
}

QCoro::Task<TextBridge::FieldAfterWrite> TextBridge::watchFieldAfterWrite(
    AccessibleElement& element, ShownSelection shown, QString text, std::chrono::milliseconds limit, bool pasted)
{
    const TextUnits units = element.textUnits();
    const qsizetype start = textIndex(shown.value, shown.range.location, units);
    const qsizetype end = textIndex(shown.value, shown.range.end(), units);
    // The waits guard no clipboard: they still run to the end, the outcome being told after.
    const QDeadlineTimer deadline(limit);
    std::optional<QString> before;
    while (true) {
        const std::optional<QString> now = element.value();
        if (now && holdsInPlace(shown.value, start, end, *now, text))
            co_return FieldAfterWrite::InPlace;
        // A paste is one step of the app's; seen twice, it is not on its way elsewhere.
        const bool elsewhere = now && holdsOnceSomewhere(shown.value, *now, text);
        if (elsewhere && pasted && now == before)
            co_return FieldAfterWrite::Elsewhere;
        if (deadline.hasExpired()) {
            if (!now)
                co_return FieldAfterWrite::Unreadable;
            if (elsewhere)
                co_return FieldAfterWrite::Elsewhere;
            co_return *now == shown.value ? FieldAfterWrite::AsBefore : FieldAfterWrite::Otherwise;
        }
        before = now;
        co_await pause(readBackInterval, CancelToken());
    }
}

QCoro::Task<ReplaceOutcome> TextBridge::typeOverKeptSelection(TextCapture capture, QString text, CancelToken token)
{
    Clipboard& clipboard = m_desktop.clipboard;
    const std::uint64_t window = capture.app->window;
    // Our text is offered before the first key, so the app's paste takes it at once.
    Keyboard& keyboard = m_desktop.keyboard;
    const NativeKey space = keyboard.keyForLetter(U' ', UsKeyPositions::space);
    const Expected<PreparedPaste, ReplaceOutcome> prepared = co_await preparePaste(text, &capture, space, token);
    if (!prepared)
        co_return prepared.error();
    const ClipboardSnapshot& saved = prepared->saved;
    const std::uint64_t ours = prepared->ours;
    switch (postStrokeTo(window, space, 0)) {
    case StrokeResult::KeyboardElsewhere:
        co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
    case StrokeResult::KeyDown:
        clipboard.restore(saved);
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::KeysHeld);
    case StrokeResult::Sent:
        break;
    }
    // The app answers once it has handled the space, however busy it is.
    const Expected<std::optional<QString>, ClipboardReadFailure> selected
        = clipboard.selectionOffered(*capture.app, selectionAfterKeyLimit);
    // Wherever the space went, the cursor is right after it: Backspace takes it out again. From
    // here on every key waits for its own to be let go: the space is in, and the user typing there
    // meanwhile must not cost the paste.
    const StrokeResult backSpace = co_await postStrokeOnceKeysUp(
        token, window, keyboard.backSpaceKey(UsKeyPositions::backSpace), 0, QDeadlineTimer(modifierReleaseLimit));
    const bool spaceTakenOut = backSpace == StrokeResult::Sent;
    // A key that stayed down is no other window's keyboard: where the text went is not known.
    const auto keptBack = [](StrokeResult result) {
        return result == StrokeResult::KeyboardElsewhere ? ReplaceOutcome::Kind::KeyboardElsewhere
                                                         : ReplaceOutcome::Kind::Unconfirmed;
    };
    if (selected && *selected == capture.text) {
        // The selection is still there: the space went in at a cursor away from it, and a paste
        // would have gone there too.
        if (!spaceTakenOut)
            co_return leftOnClipboard(text, keptBack(backSpace));
        if (clipboard.changeCount() == ours)
            clipboard.restore(saved);
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::CursorElsewhere);
    }
    if (!selected || *selected) {
        // No answer, or another selection: where the space went is not known, and no more is
        // guessed. Typed text replaces a selection the cursor is in: what the app had selected
        // may be gone, and the fixed text waits on the clipboard, to go in its place.
        co_return leftOnClipboard(text, spaceTakenOut ? ReplaceOutcome::Kind::Unconfirmed : keptBack(backSpace));
    }
    // The space took the selection's place, and is out again: the text goes in there.
    if (!spaceTakenOut)
        co_return leftOnClipboard(text, keptBack(backSpace));
    const StrokeResult pasted
        = co_await postStrokeOnceKeysUp(token, window, pasteKey(), std::uint8_t(KeyModifier::Control),
            QDeadlineTimer(modifierReleaseLimit), [&clipboard] { clipboard.markPasteKey(); });
    if (pasted != StrokeResult::Sent)
        co_return leftOnClipboard(text, keptBack(pasted));
    if (!co_await awaitPasteFetch(ours, saved, text))
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::Pending);
    // Three steps for the app's undo: the space, Backspace and the paste.
    co_return ReplaceOutcome::written(false);
}

QCoro::Task<Expected<TextBridge::ShownSelection, ReplaceOutcome::Kind>> TextBridge::checkCapturedSelection(
    const TextCapture& capture, AccessibleElement& element, bool beforeAKey)
{
    const std::optional<TextRange> current = element.selectedRange();
    const std::optional<QString> value = element.value();
    if (!current || !value)
        co_return ReplaceOutcome::Kind::NoAnswer;
    std::optional<TextRange> range;
    // The field as it was: the user at most moved the caret or selected something else in it, and
    // the captured range is the captured text.
    if (capture.accessibleRange && value == capture.accessibleValue)
        range = capture.accessibleRange;
    // The text changed, or where the captured text was in it is not known: only a selection of
    // exactly that text may be replaced.
    else if (current->length > 0 && textOfRange(*value, *current, element.textUnits()) == capture.text)
        range = current;
    if (!range)
        co_return ReplaceOutcome::Kind::SelectionChanged;
    // A write over the bus goes to the range itself: one selected already is written over as it is.
    if (*range == *current && !beforeAKey)
        co_return ShownSelection {*range, *value};
    co_return co_await selectAfresh(capture.text, element, *range, *value, *current);
}

QCoro::Task<Expected<TextBridge::ShownSelection, ReplaceOutcome::Kind>> TextBridge::selectAfresh(
    const QString& text, AccessibleElement& element, TextRange range, QString value, TextRange users)
{
    // What shows of our own asking; anything else that shows meanwhile is the user's.
    std::optional<TextRange> ours;
    if (users == range) {
        const TextRange caret {range.end(), 0};
        // An app that takes no caret this way is asked for the range alone.
        if (element.setSelectedRange(caret)) {
            ours = caret;
            const std::optional<TextRange> now = co_await waitUntilSelected(element, caret);
            if (now != caret) {
                if (now != users)
                    co_return ReplaceOutcome::Kind::SelectionChanged;
                element.setSelectedRange(users);
                co_return ReplaceOutcome::Kind::NoAnswer;
            }
        }
    }
    // An app may refuse the selection: the user's stays.
    if (!element.setSelectedRange(range)) {
        if (ours)
            element.setSelectedRange(users);
        co_return ReplaceOutcome::Kind::SelectionChanged;
    }
    // A range made again from the user's selection is read back over the text (a browser may show
    // a step on the way); one the field showed selected over it a moment ago, from our caret, is not.
    const std::optional<TextRange> now = co_await waitUntilSelected(element, range);
    if (now == range && (ours || element.selectedText() == text))
        co_return ShownSelection {range, std::move(value)};
    if (now != users && now != range && now != ours) {
        // The user selected again meanwhile: that is theirs.
        co_return ReplaceOutcome::Kind::SelectionChanged;
    }
    // Not made in time, or not over the text: the user's caret or selection is put back, so that
    // a selection the app makes later, or made wrong, does not stay.
    element.setSelectedRange(users);
    co_return now == users || now == ours ? ReplaceOutcome::Kind::NoAnswer : ReplaceOutcome::Kind::SelectionChanged;
}

QCoro::Task<std::optional<TextRange>> TextBridge::waitUntilSelected(AccessibleElement& element, TextRange range)
{
    // A browser says yes at once and makes the selection a moment later, and may show a step on
    // the way there: until the app shows the range, it is waited for.
    std::optional<TextRange> now = element.selectedRange();
    const QDeadlineTimer deadline(reselectLimit);
    while (now != range && !deadline.hasExpired()) {
        co_await pause(readBackInterval, CancelToken());
        now = element.selectedRange();
    }
    co_return now;
}

QCoro::Task<Expected<std::optional<TextBridge::ShownSelection>, ReplaceOutcome::Kind>>
TextBridge::checkCapturedSelectionInFocus(const TextCapture& capture, AccessibleElement& element)
{
    // The paste goes where the keyboard is: another field of the app (a click into it) would get it.
    if (element.isFocused() == false)
        co_return ReplaceOutcome::Kind::SelectionChanged;
    if (capture.wholeField) {
        const std::optional<QString> value = element.value();
        if (!value)
            co_return std::optional<ShownSelection>();
        if (*value == capture.text)
            co_return std::optional(ShownSelection {{0, element.textLength(*value)}, *value});
        co_return ReplaceOutcome::Kind::SelectionChanged;
    }
    const Expected<ShownSelection, ReplaceOutcome::Kind> checked
        = co_await checkCapturedSelection(capture, element, true);
    if (!checked)
        co_return checked.error();
    co_return std::optional(*checked);
}

QCoro::Task<std::optional<ReplaceOutcome>> TextBridge::checkCopiedSelection(
    const TextCapture& capture, const QString& text, const ClipboardSnapshot& saved, CancelToken token)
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
    switch (co_await postAndAwaitClipboardChange(std::move(token), window, c, checkCopyLimit, saved)) {
    case ClipboardKeyResult::Withheld:
        co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
    case ClipboardKeyResult::KeyDown:
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::KeysHeld);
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

bool TextBridge::mayKeepSelectionOnPaste(const TextCapture& capture)
{
    // The toolkits that replace the selection on paste (GTK, Qt, Chromium, Firefox, LibreOffice)
    // name their process on their windows; Tk and the X toolkits older than it do not.
    return capture.source == TextCapture::Source::Clipboard && !capture.wholeField && capture.app
        && capture.app->processId == 0;
}

} // namespace scrivlet
