// The writing side of the text bridge: putting a new text where a capture was taken.
#include "fix/TextBridge.h"

#include "core/Pause.h"
#include "fix/TextBridgeOwnText.h"

using namespace std::chrono_literals;

namespace scrivlet {
namespace {

// About a second for the captured app to come back to the front.
constexpr int activationChecks = 50;
constexpr std::chrono::milliseconds activationCheckInterval = 20ms;
// Time for the app to settle after coming to the front, and after a select-all.
constexpr std::chrono::milliseconds activationSettle = 80ms;
constexpr std::chrono::milliseconds selectAllSettle = 60ms;

} // namespace

bool TextBridge::isInFront(const RunningApplication& application)
{
    const std::optional<RunningApplication> front = m_desktop.workspace.frontApplication();
    return front && front->isSameApplication(application);
}

QCoro::Task<std::optional<QString>> TextBridge::replace(
    TextCapture capture, QString text, bool preferAccessibility, CancelToken token)
{
    if (capture.source == TextCapture::Source::OwnApp && capture.textView && capture.ownRange) {
        OwnText::replace(*capture.textView, *capture.ownRange, text);
        co_return std::nullopt;
    }

    if (capture.app && !isInFront(*capture.app)) {
        m_desktop.workspace.activate(*capture.app);
        for (int check = 0; check < activationChecks; ++check) {
            if (!isInFront(*capture.app))
                co_await pause(activationCheckInterval, token);
        }
        if (!isInFront(*capture.app)) {
            // The text is the user's to paste by hand now: plain, unmarked, nothing to restore.
            m_desktop.clipboard.setText(text);
            co_return capture.appName;
        }
        co_await pause(activationSettle, token);
    }

    const AccessibleElementPointer element = capture.element;
    if (capture.wholeField && element) {
        const std::int64_t length = element->textLength(element->value().value_or(capture.text));
        if (!element->setSelectedRange({0, length})) {
            co_await waitForModifierRelease(token);
            postControlShortcut(U'a', UsKeyPositions::a);
            co_await pause(selectAllSettle, token);
        }
    } else if (capture.source == TextCapture::Source::Accessibility && element && capture.accessibleRange) {
        // The user only moved the caret since the capture: select the captured text again. Once
        // the text itself changed, the current selection is what gets replaced.
        const std::optional<TextRange> current = element->selectedRange();
        if (current && *current != *capture.accessibleRange && capture.accessibleValue
            && element->value() == capture.accessibleValue)
            element->setSelectedRange(*capture.accessibleRange);
    }

    if (preferAccessibility && element && capture.source == TextCapture::Source::Accessibility) {
        const std::optional<QString> before = element->value();
        if (element->setSelectedText(text)) {
            const std::optional<QString> after = element->value();
            // A write that cannot be read back is taken as done; one that changed nothing is not.
            if (!before || !after || *after != *before)
                co_return std::nullopt;
        }
    }

    co_await pasteViaClipboard(text, token, mustCutBeforePasting(capture));
    co_return std::nullopt;
}

bool TextBridge::mustCutBeforePasting(const TextCapture& capture)
{
    // Only a selection the app still offers as it was captured is cut: a cut of nothing deletes
    // nothing in most apps, but some take the whole line then.
    return capture.source == TextCapture::Source::Clipboard && !capture.wholeField && capture.app
        && m_desktop.clipboard.selectionOffered(*capture.app) == capture.text;
}

} // namespace scrivlet
