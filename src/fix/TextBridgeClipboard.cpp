// The synthetic key strokes of the text bridge, and the copy and paste built on them.
#include "fix/TextBridge.h"

#include "core/Pause.h"

#include <QDeadlineTimer>
#include <QTimer>

using namespace std::chrono_literals;

namespace scrivlet {
namespace {

// Whether keys are still down is read from the key map (the grab that would report releases ends
// with the shortcut's own key, and modifiers let go after that never reach us as key events). The
// map is read again on every release and, failing that, at this interval: every millisecond here
// is one the user waits after letting go.
constexpr std::chrono::milliseconds modifierCheckInterval = 2ms;
// An app gets half a second to answer the Ctrl+C of a capture.
constexpr std::chrono::milliseconds copyLimit = 500ms;

// Watches the clipboard for the late answer of an app to a Ctrl+C, and undoes it.
class LateCopyWatch final : public QObject
{
public:
    LateCopyWatch(
        Clipboard& clipboard, RunningApplication application, ClipboardSnapshot contents, std::function<void()> end)
        : m_clipboard(clipboard)
        , m_application(std::move(application))
        , m_contents(std::move(contents))
    {
        connect(&m_clipboard, &Clipboard::changed, this, [this, end] {
            if (m_clipboard.isHeldBy(m_application)) {
                const ClipboardSnapshot contents = m_contents;
                end();
                m_clipboard.restore(contents);
            } else if (m_clipboard.isHeldElsewhere()) {
                // Another program's contents, the user's new ones: nothing to undo.
                end();
            } else if (Expected<ClipboardSnapshot, ClipboardReadFailure> now = m_clipboard.snapshot()) {
                // Written by this program since (the fixed text a refusal leaves there): what the
                // clipboard is to hold from now on.
                m_contents = std::move(*now);
            }
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, std::move(end));
        m_timer.start(TextBridge::lateCopyWatch);
    }

    // No more answers to anything, from the moment the watch ends.
    void stop()
    {
        m_timer.stop();
        m_clipboard.disconnect(this);
    }

private:
    Clipboard& m_clipboard;
    RunningApplication m_application;
    ClipboardSnapshot m_contents;
    QTimer m_timer;
};

} // namespace

TextBridge::~TextBridge() = default;

void TextBridge::watchForLateCopy(std::uint64_t window, ClipboardSnapshot contents)
{
    endLateCopyWatch();
    if (window == 0)
        return;
    RunningApplication application;
    application.window = window;
    m_lateCopyWatch = std::make_unique<LateCopyWatch>(
        m_desktop.clipboard, application, std::move(contents), [this] { endLateCopyWatch(); });
}

void TextBridge::endLateCopyWatch()
{
    if (!m_lateCopyWatch)
        return;
    // It may be in the middle of telling us to end it: gone once that is over.
    auto* watch = static_cast<LateCopyWatch*>(m_lateCopyWatch.release());
    watch->stop();
    watch->deleteLater();
}

QCoro::Task<bool> TextBridge::waitForModifierRelease(CancelToken token, QList<NativeKey> strokeKeys)
{
    co_return co_await waitForKeysUp(std::move(token), std::move(strokeKeys), QDeadlineTimer(modifierReleaseLimit));
}

QCoro::Task<bool> TextBridge::waitForKeysUp(CancelToken token, QList<NativeKey> strokeKeys, QDeadlineTimer deadline)
{
    QList<NativeKey> keys = std::move(strokeKeys);
    if (const std::optional<NativeKey> shortcutKey = m_desktop.shortcuts.lastPressedKey())
        keys.append(*shortcutKey);
    Keyboard& keyboard = m_desktop.keyboard;
    if (!keyboard.isAnyHeld(keys))
        co_return true;
    // A release wakes the wait at once; the checks stay for keyboards that cannot tell, and for a
    // release that came before the watch began.
    struct ReleaseWatch
    {
        Keyboard& keyboard;
        explicit ReleaseWatch(Keyboard& watched)
            : keyboard(watched)
        {
            keyboard.watchReleases(true);
        }
        ~ReleaseWatch() { keyboard.watchReleases(false); }
    } watch(keyboard);
    while (!deadline.hasExpired() && keyboard.isAnyHeld(keys)) {
        const CancelToken wake = token.child();
        QObject listener;
        QObject::connect(&keyboard, &Keyboard::keyReleased, &listener, [wake] { wake.cancel(); });
        co_await pause(modifierCheckInterval, wake);
        // Past a cancellation every pause returns at once: stop rather than spin to the deadline.
        if (token.isCancelled())
            break;
    }
    co_return !keyboard.isAnyHeld(keys);
}

QCoro::Task<StrokeResult> TextBridge::postStrokeOnceKeysUp(CancelToken token, std::uint64_t window, NativeKey key,
    KeyModifiers modifiers, QDeadlineTimer deadline, std::function<void()> rightBefore)
{
    // The X server drops the press of a key that is already down: the window would have the
    // stroke without it (Control and the release of C, no C). The keys are looked at again right
    // under the stroke.
    const QList<NativeKey> stroke {key};
    while (true) {
        if (!co_await waitForKeysUp(token, stroke, deadline))
            co_return StrokeResult::KeyDown;
        if (rightBefore)
            rightBefore();
        const StrokeResult sent = postStrokeTo(window, key, modifiers);
        if (sent != StrokeResult::KeyDown || deadline.hasExpired() || token.isCancelled())
            co_return sent;
    }
}

QCoro::Task<StrokeResult> TextBridge::postControlShortcut(
    CancelToken token, std::uint64_t window, char32_t letter, NativeKey fallback)
{
    co_return co_await postStrokeOnceKeysUp(std::move(token), window, m_desktop.keyboard.keyForLetter(letter, fallback),
        std::uint8_t(KeyModifier::Control), QDeadlineTimer(modifierReleaseLimit));
}

NativeKey TextBridge::pasteKey()
{
    return m_desktop.keyboard.keyForLetter(U'v', UsKeyPositions::v);
}

StrokeResult TextBridge::postPasteKey(std::uint64_t window)
{
    m_desktop.clipboard.markPasteKey();
    return postStrokeTo(window, pasteKey(), std::uint8_t(KeyModifier::Control));
}

StrokeResult TextBridge::postStrokeTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers)
{
    // Under the hold the stroke would come back to us. The keyboard is looked at right before the
    // stroke, however long the work before it took: the user may have moved on meanwhile.
    StrokeResult result = StrokeResult::Sent;
    m_desktop.keyboardHold.letThrough([&] {
        if (window == 0)
            m_desktop.keyboard.postKey(key, modifiers);
        else
            result = m_desktop.keyboard.postKeyTo(window, key, modifiers);
    });
    return result;
}

Expected<ClipboardSnapshot, ClipboardReadFailure> TextBridge::saveClipboard()
{
    Expected<ClipboardSnapshot, ClipboardReadFailure> saved = m_desktop.clipboard.snapshot();
    if (m_desktop.keyboardHold.isHeld())
        m_desktop.keyboardHold.holdOn();
    return saved;
}

QCoro::Task<Expected<std::optional<QString>, CaptureError>> TextBridge::copyViaClipboard(
    std::uint64_t window, CancelToken token)
{
    Clipboard& clipboard = m_desktop.clipboard;
    // Taken aside whole before the app's copy replaces it, or left alone: a copy that could not
    // be undone exactly is not made.
    const Expected<ClipboardSnapshot, ClipboardReadFailure> saved = saveClipboard();
    if (!saved)
        co_return CaptureError::clipboardUnreadable(saved.error());
    // Found while the shortcut is usually still held, so that the release is followed by the
    // stroke alone.
    Keyboard& keyboard = m_desktop.keyboard;
    const NativeKey c = keyboard.keyForLetter(U'c', UsKeyPositions::c);
    // Sent while a key is held, Ctrl+C would be another combination (Ctrl+Shift+C opens a
    // browser's inspector); and while the C of a word typed right after the palette's shortcut is
    // still down, the X server would drop the stroke's press of it.
    std::optional<QString> copied;
    switch (co_await postAndAwaitClipboardChange(token, window, c, copyLimit, *saved)) {
    case ClipboardKeyResult::Withheld:
        co_return CaptureError::keyboardElsewhere();
    case ClipboardKeyResult::KeyDown:
        co_return CaptureError::keysHeld();
    case ClipboardKeyResult::Answered:
        copied = clipboard.text();
        clipboard.restore(*saved);
        break;
    case ClipboardKeyResult::Unanswered:
        break;
    }
    co_return copied;
}

QCoro::Task<TextBridge::ClipboardKeyResult> TextBridge::postAndAwaitClipboardChange(CancelToken token,
    std::uint64_t window, NativeKey key, std::chrono::milliseconds limit, const ClipboardSnapshot& contents)
{
    ClipboardChanges before;
    switch (co_await postStrokeOnceKeysUp(std::move(token), window, key, std::uint8_t(KeyModifier::Control),
        QDeadlineTimer(modifierReleaseLimit), [&] { before = clipboardChanges(); })) {
    case StrokeResult::KeyboardElsewhere:
        co_return ClipboardKeyResult::Withheld;
    case StrokeResult::KeyDown:
        co_return ClipboardKeyResult::KeyDown;
    case StrokeResult::Sent:
        break;
    }
    co_return co_await awaitClipboardChange(window, before, limit, contents);
}

TextBridge::ClipboardChanges TextBridge::clipboardChanges()
{
    return {m_desktop.clipboard.changeCount(), m_desktop.clipboard.serverChangeCount()};
}

QCoro::Task<TextBridge::ClipboardKeyResult> TextBridge::awaitClipboardChange(
    std::uint64_t window, ClipboardChanges before, std::chrono::milliseconds limit, const ClipboardSnapshot& contents)
{
    Clipboard& clipboard = m_desktop.clipboard;
    // Not cut short by the caller's cancellation: a copy that lands after we stop looking would
    // stay on the user's clipboard. Each change of the clipboard is looked at at once; only one
    // that leaves it with another program is the app's answer (the word of an earlier change of
    // ours may come in between, and putting the user's clipboard back then would leave it to the
    // app's copy that follows).
    const QDeadlineTimer deadline(limit);
    while (true) {
        if (clipboard.changeCount() != before.here && clipboard.isHeldElsewhere())
            co_return ClipboardKeyResult::Answered;
        if (deadline.hasExpired()) {
            // On a busy machine this program may run again only once the time is up, and find the
            // end of the wait and the word of the app's answer both due: the wait's end is handled
            // first. Whether the app answered in time, the display server tells.
            if (clipboard.serverChangeCount() != before.atTheServer && clipboard.isHeldElsewhere())
                co_return ClipboardKeyResult::Answered;
            // A busy app answers when it gets to the key.
            watchForLateCopy(window, contents);
            co_return ClipboardKeyResult::Unanswered;
        }
        const CancelToken changed;
        QObject listener;
        QObject::connect(&clipboard, &Clipboard::changed, &listener, [changed] { changed.cancel(); });
        co_await pause(std::chrono::milliseconds(deadline.remainingTime()), changed);
    }
}

QCoro::Task<Expected<TextBridge::PreparedPaste, ReplaceOutcome>> TextBridge::preparePaste(
    QString text, const TextCapture* over, NativeKey firstKey, CancelToken token)
{
    Clipboard& clipboard = m_desktop.clipboard;
    const Expected<ClipboardSnapshot, ClipboardReadFailure> saved = saveClipboard();
    if (!saved)
        co_return ReplaceOutcome::clipboardUnreadable(saved.error());
    if (!co_await waitForModifierRelease(token))
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::KeysHeld);
    // A copied selection is copied again: onto the clipboard saved above, which the paste then
    // uses too.
    if (over && over->source == TextCapture::Source::Clipboard) {
        if (const std::optional<ReplaceOutcome> refused = co_await checkCopiedSelection(*over, text, *saved, token))
            co_return *refused;
    }
    clipboard.setTransientText(text);
    const std::uint64_t ours = clipboard.changeCount();
    // The look may have taken a while: the keys are looked at again.
    const QList<NativeKey> firstStroke {firstKey};
    if (!co_await waitForModifierRelease(token, firstStroke)) {
        clipboard.restore(*saved);
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::KeysHeld);
    }
    PreparedPaste ready {*saved, ours};
    co_return ready;
}

QCoro::Task<Expected<bool, ReplaceOutcome>> TextBridge::pasteViaClipboard(std::uint64_t window, QString text,
    const TextCapture* over, CancelToken token, std::optional<ShownSelection>* shown)
{
    Clipboard& clipboard = m_desktop.clipboard;
    const Expected<PreparedPaste, ReplaceOutcome> prepared = co_await preparePaste(text, over, pasteKey(), token);
    if (!prepared)
        co_return prepared.error();
    const ClipboardSnapshot& saved = prepared->saved;
    // The field last of all, right before the key, with nothing else run in between.
    const bool overTheBus = over && over->source == TextCapture::Source::Accessibility && over->element;
    Expected<std::optional<ShownSelection>, ReplaceOutcome::Kind> looked = std::optional<ShownSelection>();
    if (overTheBus)
        looked = co_await checkCapturedSelectionInFocus(*over, *over->element);
    // Back in front, a field may say it has the focus only a moment later (GTK 3): that is
    // waited for, and the field looked at again.
    if (!looked && over->element->isFocused() == false) {
        co_await waitForFocusBack(*over->element, token);
        looked = co_await checkCapturedSelectionInFocus(*over, *over->element);
    }
    if (!looked) {
        clipboard.restore(saved);
        co_return ReplaceOutcome::of(looked.error());
    }
    if (shown)
        *shown = *looked;
    // Not waited for here: the look at the field must stay right before the key.
    switch (postPasteKey(window)) {
    case StrokeResult::KeyboardElsewhere:
        co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
    case StrokeResult::KeyDown:
        clipboard.restore(saved);
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::KeysHeld);
    case StrokeResult::Sent:
        break;
    }
    co_return co_await awaitPasteFetch(prepared->ours, saved, text);
}

QCoro::Task<bool> TextBridge::awaitPasteFetch(std::uint64_t ours, const ClipboardSnapshot& saved, const QString& text)
{
    // The user's clipboard comes back once the target has taken our text and is done with it, not
    // after a guess at how long a paste takes; the caller's cancellation does not end these waits
    // either. Only fetches asked for after the key count (`Clipboard::markPasteKey`): a clipboard
    // manager, or another program that reads every new clipboard, may read the text as soon as it
    // is offered, and be answered after the key. A target may fetch the text more than once for
    // one paste, and insert nothing when the clipboard changed hands in between (a browser reads
    // it for its page's paste event, then to insert it, most of a second apart on a busy
    // machine): the text stays until the target has not fetched it for `pasteHold`. Whoever
    // writes to the clipboard meanwhile keeps it, and nothing is waited for any more.
    Clipboard& clipboard = m_desktop.clipboard;
    bool fetched = false;
    // The first fetch within the limit; the hold after the last one never goes on past the limit
    // by more than a hold (an app that keeps fetching does not keep the user's clipboard).
    const auto keyTime = std::chrono::steady_clock::now();
    QDeadlineTimer until(keyTime + pasteFetchLimit);
    while (clipboard.changeCount() == ours && !until.hasExpired()) {
        const CancelToken woken;
        bool fetchedNow = false;
        QObject listener;
        QObject::connect(&clipboard, &Clipboard::transientTextFetched, &listener, [woken, &fetchedNow] {
            fetchedNow = true;
            woken.cancel();
        });
        QObject::connect(&clipboard, &Clipboard::changed, &listener, [woken] { woken.cancel(); });
        co_await pause(std::chrono::milliseconds(until.remainingTime()), woken);
        if (fetchedNow) {
            fetched = true;
            until = QDeadlineTimer(
                std::min(std::chrono::steady_clock::now() + pasteHold, keyTime + pasteFetchLimit + pasteHold));
        }
    }

    // A text never taken is left for the user.
    if (!fetched) {
        if (clipboard.changeCount() == ours)
            clipboard.setText(text);
        co_return false;
    }
    if (clipboard.changeCount() == ours)
        clipboard.restore(saved);
    co_return true;
}

} // namespace scrivlet
