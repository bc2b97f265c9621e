// The synthetic key strokes of the text bridge, and the copy and paste built on them.
#include "fix/TextBridge.h"

#include "core/Pause.h"

#include <QDeadlineTimer>

using namespace std::chrono_literals;

namespace scrivlet {
namespace {

constexpr std::chrono::milliseconds modifierReleaseLimit = 800ms;
// Whether keys are still down is read from the key map (the grab that would report releases ends
// with the shortcut's own key, and modifiers let go after that never reach us as key events). The
// map is read again on every release and, failing that, at this interval: every millisecond here
// is one the user waits after letting go.
constexpr std::chrono::milliseconds modifierCheckInterval = 2ms;
// An app gets half a second to answer Ctrl+C.
constexpr std::chrono::milliseconds copyLimit = 500ms;

} // namespace

QCoro::Task<> TextBridge::waitForModifierRelease(CancelToken token)
{
    QList<NativeKey> keys;
    if (const std::optional<NativeKey> shortcutKey = m_desktop.shortcuts.lastPressedKey())
        keys.append(*shortcutKey);
    Keyboard& keyboard = m_desktop.keyboard;
    if (!keyboard.isAnyHeld(keys))
        co_return;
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
    const QDeadlineTimer deadline(modifierReleaseLimit);
    while (!deadline.hasExpired() && keyboard.isAnyHeld(keys)) {
        const CancelToken wake = token.child();
        QObject listener;
        QObject::connect(&keyboard, &Keyboard::keyReleased, &listener, [wake] { wake.cancel(); });
        co_await pause(modifierCheckInterval, wake);
        // Past a cancellation every pause returns at once: stop rather than spin to the deadline.
        if (token.isCancelled())
            break;
    }
}

bool TextBridge::postControlShortcut(std::uint64_t window, char32_t letter, NativeKey fallback)
{
    return postKeyTo(window, m_desktop.keyboard.keyForLetter(letter, fallback), std::uint8_t(KeyModifier::Control));
}

bool TextBridge::postKeyTo(std::uint64_t window, NativeKey key, KeyModifiers modifiers)
{
    // Under the hold the stroke would come back to us. The keyboard is looked at right before the
    // stroke, however long the work before it took: the user may have moved on meanwhile.
    bool sent = false;
    m_desktop.keyboardHold.letThrough([&] {
        if (window == 0) {
            m_desktop.keyboard.postKey(key, modifiers);
            sent = true;
        } else {
            sent = m_desktop.keyboard.postKeyTo(window, key, modifiers);
        }
    });
    return sent;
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
    co_await waitForModifierRelease(token);

    std::optional<QString> copied;
    switch (co_await postAndAwaitClipboardChange(window, c)) {
    case ClipboardKeyResult::Withheld:
        co_return CaptureError::keyboardElsewhere();
    case ClipboardKeyResult::Answered:
        copied = clipboard.text();
        clipboard.restore(*saved);
        break;
    case ClipboardKeyResult::Unanswered:
        break;
    }
    co_return copied;
}

QCoro::Task<TextBridge::ClipboardKeyResult> TextBridge::postAndAwaitClipboardChange(std::uint64_t window, NativeKey key)
{
    Clipboard& clipboard = m_desktop.clipboard;
    const std::uint64_t before = clipboard.changeCount();
    if (!postKeyTo(window, key, std::uint8_t(KeyModifier::Control)))
        co_return ClipboardKeyResult::Withheld;
    // Not cut short by the caller's cancellation: a copy that lands after we stop looking would
    // stay on the user's clipboard. Each change of the clipboard is looked at at once; only one
    // that leaves it with another program is the app's answer (the word of an earlier change of
    // ours may come in between, and putting the user's clipboard back then would leave it to the
    // app's copy that follows).
    const QDeadlineTimer deadline(copyLimit);
    while (true) {
        if (clipboard.changeCount() != before && clipboard.isHeldElsewhere())
            co_return ClipboardKeyResult::Answered;
        if (deadline.hasExpired())
            co_return ClipboardKeyResult::Unanswered;
        const CancelToken changed;
        QObject listener;
        QObject::connect(&clipboard, &Clipboard::changed, &listener, [changed] { changed.cancel(); });
        co_await pause(std::chrono::milliseconds(deadline.remainingTime()), changed);
    }
}

QCoro::Task<bool> TextBridge::cutViaClipboard(std::uint64_t window, CancelToken token)
{
    Clipboard& clipboard = m_desktop.clipboard;
    const Expected<ClipboardSnapshot, ClipboardReadFailure> saved = saveClipboard();
    if (!saved)
        co_return true;
    co_await waitForModifierRelease(token);
    const ClipboardKeyResult cut
        = co_await postAndAwaitClipboardChange(window, m_desktop.keyboard.keyForLetter(U'x', UsKeyPositions::x));
    if (cut == ClipboardKeyResult::Answered)
        clipboard.restore(*saved);
    co_return cut != ClipboardKeyResult::Withheld;
}

QCoro::Task<Expected<bool, ReplaceOutcome>> TextBridge::pasteViaClipboard(
    std::uint64_t window, QString text, std::optional<QString> replacing, CancelToken token)
{
    Clipboard& clipboard = m_desktop.clipboard;
    const Expected<ClipboardSnapshot, ClipboardReadFailure> saved = saveClipboard();
    if (!saved)
        co_return ReplaceOutcome::clipboardUnreadable(saved.error());
    if (replacing) {
        // The copy lands on the clipboard saved above; the paste follows on the same saving.
        const NativeKey c = m_desktop.keyboard.keyForLetter(U'c', UsKeyPositions::c);
        co_await waitForModifierRelease(token);
        switch (co_await postAndAwaitClipboardChange(window, c)) {
        case ClipboardKeyResult::Withheld:
            co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
        case ClipboardKeyResult::Unanswered:
            // Nothing selected there now: the clipboard was not touched.
            co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
        case ClipboardKeyResult::Answered:
            if (clipboard.text() != *replacing) {
                clipboard.restore(*saved);
                co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
            }
            break;
        }
    }
    clipboard.setTransientText(text);
    const std::uint64_t ours = clipboard.changeCount();
    co_await waitForModifierRelease(token);
    if (!postControlShortcut(window, U'v', UsKeyPositions::v))
        co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);

    // The user's clipboard comes back once the target has taken our text, not after a guess at
    // how long that takes; the caller's cancellation does not end these waits either. Only
    // fetches after the key stroke count: a clipboard manager may read the text as soon as it is
    // offered. A target may fetch it again for the same paste (Chromium reads it up to three
    // times): the text stays until the fetches have stopped.
    bool fetched = false;
    const QDeadlineTimer deadline(pasteFetchLimit);
    while (!deadline.hasExpired()) {
        const CancelToken fetchedAgain;
        QObject listener;
        QObject::connect(
            &clipboard, &Clipboard::transientTextFetched, &listener, [fetchedAgain] { fetchedAgain.cancel(); });
        const auto wait = fetched ? std::min(pasteSettle, std::chrono::milliseconds(deadline.remainingTime()))
                                  : std::chrono::milliseconds(deadline.remainingTime());
        if (co_await pause(wait, fetchedAgain) == PauseOutcome::Elapsed)
            break;
        fetched = true;
    }

    // Whoever wrote to the clipboard since keeps it; a text never taken is left for the user.
    if (!fetched) {
        if (clipboard.changeCount() == ours)
            clipboard.setText(text);
        co_return false;
    }
    if (clipboard.changeCount() == ours)
        clipboard.restore(*saved);
    co_return true;
}

} // namespace scrivlet
