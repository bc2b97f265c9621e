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

} // namespace

bool TextBridge::isInFront(const RunningApplication& application)
{
    const std::optional<RunningApplication> front = m_desktop.workspace.frontApplication();
    return front && front->isSameApplication(application);
}

QCoro::Task<ReplaceOutcome> TextBridge::replace(
    TextCapture capture, QString text, bool preferAccessibility, CancelToken token)
{
    if (!capture.canWriteBack())
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::NotWritable);
    if (capture.source == TextCapture::Source::OwnApp && capture.textView && capture.ownRange) {
        OwnText::replace(*capture.textView, *capture.ownRange, text);
        co_return ReplaceOutcome::written(true);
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
            co_return ReplaceOutcome::of(ReplaceOutcome::Kind::Stranded);
        }
        co_await pause(activationSettle, token);
    }

    const AccessibleElementPointer element = capture.element;
    const std::uint64_t window = capture.app ? capture.app->window : 0;
    if (capture.wholeField && element) {
        // Typed into since: a select-all now would take the user's new words with it.
        const std::optional<QString> value = element->value();
        if (value && *value != capture.text)
            co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
        const std::int64_t length = element->textLength(value.value_or(capture.text));
        if (!element->setSelectedRange({0, length})) {
            if (focusIsOnPasswordField(capture.app))
                co_return leftOnClipboard(text);
            co_await waitForModifierRelease(token);
            if (!postControlShortcut(window, U'a', UsKeyPositions::a))
                co_return leftOnClipboard(text, ReplaceOutcome::Kind::KeyboardElsewhere);
            co_await pause(selectAllSettle, token);
        }
    } else if (capture.source == TextCapture::Source::Accessibility && element
        && !selectsCapturedText(capture, *element)) {
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::SelectionChanged);
    }

    if (preferAccessibility && element && capture.source == TextCapture::Source::Accessibility) {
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

    // A paste replaces the selection in most apps. Where it may only insert at the cursor, the
    // selection still there after the paste is cut: never before, since a cut whose paste then
    // fails would lose the user's text.
    const bool mayKeepSelection = mayKeepSelectionOnPaste(capture);
    // Where the field can be read back, a paste that leaves it as it was did not land, whatever the
    // app fetched.
    const std::optional<QString> before
        = capture.source == TextCapture::Source::Accessibility && element ? element->value() : std::nullopt;
    // A copied selection is copied again right before the paste: the app may offer none by now
    // (a click), another (a word selected, typing), or the one it had (a line selected in
    // another window): only the captured text is pasted over.
    const std::optional<QString> replacing
        = capture.source == TextCapture::Source::Clipboard ? std::optional(capture.text) : std::nullopt;
    const Expected<bool, ReplaceOutcome> pasted = co_await pasteViaClipboard(window, text, replacing, token);
    if (!pasted)
        co_return pasted.error();
    if (!*pasted)
        co_return ReplaceOutcome::of(ReplaceOutcome::Kind::Unconfirmed);
    if (before && !co_await changesFrom(*element, *before))
        co_return leftOnClipboard(text);
    if (mayKeepSelection && m_desktop.clipboard.selectionOffered(*capture.app) == capture.text) {
        if (!co_await cutViaClipboard(window, token))
            co_return ReplaceOutcome::of(ReplaceOutcome::Kind::OriginalKept);
        co_return ReplaceOutcome::written(false);
    }
    // A field never found may be one that keeps no undo.
    co_return ReplaceOutcome::written(element && undoesPaste(*element));
}

bool TextBridge::selectsCapturedText(const TextCapture& capture, AccessibleElement& element)
{
    // Still selected where it was captured, the usual case: two small reads tell.
    const std::optional<TextRange> current = element.selectedRange();
    std::optional<QString> selected;
    if (capture.accessibleRange && current == capture.accessibleRange) {
        selected = element.selectedText();
        if (selected)
            return *selected == capture.text;
    }
    // The field as it was: the user at most moved the caret or selected something else in it, and
    // the captured range is the captured text. It is selected again.
    const std::optional<QString> value = element.value();
    if (value && value == capture.accessibleValue) {
        if (capture.accessibleRange && current && *current != *capture.accessibleRange)
            element.setSelectedRange(*capture.accessibleRange);
        return true;
    }
    // The text changed (or was not read whole): where the captured text is now is not known, so
    // only a selection of exactly that text may be replaced. A field that tells neither its text
    // nor its selection any more cannot be looked at, and is written as it always was.
    if (!selected)
        selected = element.selectedText();
    if (!value && !selected)
        return true;
    return selected == capture.text;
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
    // Only a selection the app still offers as it was captured is cut: a cut of nothing deletes
    // nothing in most apps, but some take the whole line then. The toolkits that replace the
    // selection on paste (GTK, Qt, Chromium, Firefox, LibreOffice) name their process on their
    // windows, and some of them keep offering a selection that is gone.
    return capture.source == TextCapture::Source::Clipboard && !capture.wholeField && capture.app
        && capture.app->processId == 0 && m_desktop.clipboard.selectionOffered(*capture.app) == capture.text;
}

} // namespace scrivlet
