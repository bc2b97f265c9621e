#include "fix/TextBridge.h"

#include "core/Pause.h"
#include "core/UnicodeText.h"
#include "fix/TextBridgeOwnText.h"

#include <QDeadlineTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace scrivlet {
namespace {

const QString unnamedApp = QStringLiteral("this app");
const QString ownAppName = QStringLiteral("Scrivlet");

// Tries while a Chromium-family app builds its accessibility tree, 0.1 s apart.
constexpr int chromiumFocusAttempts = 25;
constexpr std::chrono::milliseconds chromiumFocusInterval = 100ms;

// How long the focus a key grab took from the app in front may take to come back. The wait ends
// at the focus's return, which takes a few milliseconds on an idle machine and far longer on a
// busy one; only an app that never says so waits it out.
constexpr std::chrono::milliseconds focusReturnLimit = 1000ms;
// How long a capture waits for the applications to say where their focus is, just after start-up
// or after the bus came on.
constexpr std::chrono::milliseconds focusLookupLimit = 1000ms;

// Anchors are no taller than one line at the top of a tall field.
constexpr int anchorHeightLimit = 40;
// A terminal's own selection is read at once or not at all.
constexpr std::chrono::milliseconds selectionReadLimit = 250ms;

bool hasNonWhiteSpace(const QString& text)
{
    return !UnicodeText::trimmedWhiteSpace(text).isEmpty();
}

std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

const QSet<QString>& TextBridge::chromiumDesktopEntryIds()
{
    // Chrome's four channels, Chromium (also under Debian's and Ubuntu's name for it), and the
    // browsers built on it.
    static const QSet<QString> ids {
        QStringLiteral("google-chrome"),
        QStringLiteral("google-chrome-beta"),
        QStringLiteral("google-chrome-unstable"),
        QStringLiteral("google-chrome-canary"),
        QStringLiteral("chromium"),
        QStringLiteral("brave-browser"),
        QStringLiteral("microsoft-edge"),
        QStringLiteral("vivaldi-stable"),
        QStringLiteral("opera"),
        QStringLiteral("chromium-browser"),
    };
    return ids;
}

TextBridge::TextBridge(Desktop desktop)
    : m_desktop(desktop)
{ }

TextBridge& TextBridge::shared()
{
    static TextBridge bridge(Desktop::system());
    return bridge;
}

bool TextBridge::holdKeyboard()
{
    return m_desktop.keyboardHold.hold();
}

bool TextBridge::isHoldingKeyboard() const
{
    return m_desktop.keyboardHold.isHeld();
}

QList<HeldKey> TextBridge::takeHeldKeys()
{
    return m_desktop.keyboardHold.takeHeldKeys();
}

void TextBridge::dropKeyboardHold()
{
    m_desktop.keyboardHold.discard();
}

QCoro::Task<Expected<TextCapture, CaptureError>> TextBridge::capture(bool allowWholeField, CancelToken token)
{
    // Whatever an earlier copy left to come belongs to that run.
    endLateCopyWatch();
    const std::optional<RunningApplication> front = m_desktop.workspace.frontApplication();
    if (front && front->processId != 0 && front->processId == m_desktop.workspace.ownApplication().processId)
        co_return captureOwnApp(allowWholeField);
    if (front && front->isTerminal)
        co_return captureTerminal(*front);

    // Without an accessibility bus at all there is nothing to switch on: the copy path is the way.
    if (m_desktop.accessibility.isAvailable() && !m_desktop.accessibility.isEnabled())
        co_return CaptureError::notTrusted();

    Accessibility& accessibility = m_desktop.accessibility;
    co_await waitOnFocusWhile([&accessibility] { return accessibility.isLearningFocus(); }, focusLookupLimit, token);

    TextCapture found;
    found.app = front;
    found.appName = front && !front->name.isEmpty() ? front->name : unnamedApp;
    found.desktopEntryId = front ? nonEmpty(front->desktopEntryId) : std::nullopt;

    AccessibleElementPointer element;
    bool waitForTree = false;
    if (front) {
        const AccessibleElementPointer application = m_desktop.accessibility.applicationElement(*front);
        AccessibleElementPointer focused = application ? application->focusedElement() : nullptr;
        if (!focused && application)
            focused = co_await focusAfterGrab(*front, application, token);
        if (!focused && found.desktopEntryId && chromiumDesktopEntryIds().contains(*found.desktopEntryId))
            waitForTree = true;
        // An application that says its focus is itself has not said where it is.
        if (focused && focused->role() != AccessibleRole::Application)
            element = focused;
        // An element that takes no text may have been announced after the text input that keeps
        // the keyboard (Kate's list of documents after its editor).
        if (!element || !isTextRole(element->role())) {
            if (AccessibleElementPointer input = m_desktop.accessibility.focusedTextInput(*front))
                element = input;
        }
        if (!element)
            element = findFocusedTextElement(application, focusSearchLimit);
    }
    if (!element) {
        // The focus last reported on the bus may be in a window no longer in front (GTK entries
        // keep saying they are focused): only the front app's own counts, and a window that names
        // no process (Tk's) cannot be told from another app's.
        const AccessibleElementPointer focused = m_desktop.accessibility.focusedElement();
        if (focused && (!front || (front->processId != 0 && focused->processId() == front->processId)))
            element = focused;
    }
    if (!element)
        co_return co_await captureByCopy(std::move(found), nullptr, allowWholeField, waitForTree, token);

    if (isSecureField(*element))
        co_return CaptureError::secureField();

    const std::optional<TextRange> range = element->selectedRange();
    const std::optional<QString> selected = element->selectedText();
    if (!selected) {
        // An element without text is no place to write into or to show a result by, and it may
        // not answer for long: Kate announces a row of its document list as focused, and its
        // questions about that row go unanswered for a second each once the copy is done.
        const AccessibleElementPointer textElement = isTextRole(element->role()) ? element : nullptr;
        co_return co_await captureByCopy(std::move(found), textElement, allowWholeField, waitForTree, token);
    }
    if (!selected->isEmpty())
        co_return selectionCapture(std::move(found), element, *selected, range);
    if (!range || range->length != 0) {
        // A selection is reported, but not its text.
        co_return co_await captureByCopy(std::move(found), element, allowWholeField, waitForTree, token);
    }
    if (!allowWholeField)
        co_return CaptureError::nothingSelected();
    co_return captureWholeField(std::move(found), element);
}

QCoro::Task<AccessibleElementPointer> TextBridge::focusAfterGrab(
    RunningApplication front, AccessibleElementPointer application, CancelToken token)
{
    // The shortcut's grab takes the focus from the app's window until the key is let go, and
    // some toolkits (GTK) announce that as a loss. Once the keys are up the focus comes back.
    co_await waitForModifierRelease(token);
    Accessibility& accessibility = m_desktop.accessibility;
    AccessibleElementPointer found;
    if (m_desktop.keyboardHold.isHeld()) {
        // The hold keeps the focus from coming back: the element last announced is the one.
        co_await waitOnFocusWhile(
            [&] {
                found = accessibility.announcedFocus(front);
                if (!found)
                    found = application->focusedElement();
                return !found;
            },
            focusReturnLimit, token);
        co_return found;
    }
    // GTK 3 says its field is focused again only a moment after it announced the focus back
    // (and announces the loss only after the field stopped saying so): until the field itself
    // says it, neither the app nor a search of its window finds a focus. The wait is for the
    // element announced last to say it is focused, or for another to be announced.
    co_await waitOnFocusWhile(
        [&] {
            found = application->focusedElement();
            if (found)
                return false;
            const AccessibleElementPointer announced = accessibility.announcedFocus(front);
            const std::optional<bool> focused = announced ? announced->isFocused() : std::nullopt;
            if (focused == true)
                found = announced;
            // An element that no longer answers (gone with its window) will not say so.
            return focused == false;
        },
        focusReturnLimit, token);
    co_return found;
}

QCoro::Task<> TextBridge::waitOnFocusWhile(
    std::function<bool()> waiting, std::chrono::milliseconds limit, CancelToken token)
{
    Accessibility& accessibility = m_desktop.accessibility;
    const QDeadlineTimer deadline(limit);
    while (waiting() && !deadline.hasExpired() && !token.isCancelled()) {
        const CancelToken wake = token.child();
        QObject listener;
        QObject::connect(&accessibility, &Accessibility::focusChanged, &listener, [wake] { wake.cancel(); });
        co_await pause(std::chrono::milliseconds(deadline.remainingTime()), wake);
    }
}

TextCapture TextBridge::selectionCapture(
    TextCapture capture, const AccessibleElementPointer& element, const QString& text, std::optional<TextRange> range)
{
    capture.source = TextCapture::Source::Accessibility;
    capture.wholeField = false;
    capture.text = text;
    capture.element = element;
    capture.accessibleValue = element->value();
    capture.accessibleRange = rangeOfSelection(*element, text, range, capture.accessibleValue);
    capture.anchorRect = boundsForRange(*element, capture.accessibleRange);
    if (!capture.anchorRect)
        capture.anchorRect = elementFrame(*element);
    if (!capture.anchorRect)
        capture.anchorRect = pointerBox();
    return capture;
}

std::optional<TextRange> TextBridge::rangeOfSelection(AccessibleElement& element, const QString& text,
    std::optional<TextRange> range, const std::optional<QString>& value)
{
    const TextUnits units = element.textUnits();
    const auto covers = [&](const std::optional<TextRange>& candidate) {
        if (!candidate || candidate->length <= 0)
            return false;
        return value ? textOfRange(*value, *candidate, units) == text
                     : candidate->length == scrivlet::textLength(text, units);
    };
    if (covers(range))
        return range;
    if (value) {
        const qsizetype at = value->indexOf(text);
        if (at >= 0 && value->indexOf(text, at + 1) < 0)
            return TextRange {scrivlet::textLength(value->left(at), units), scrivlet::textLength(text, units)};
    }
    const std::optional<TextRange> again = element.selectedRange();
    return covers(again) ? again : std::nullopt;
}

Expected<TextCapture, CaptureError> TextBridge::captureWholeField(
    TextCapture capture, const AccessibleElementPointer& element)
{
    if (!isEditableTextElement(*element))
        return CaptureError::nothingSelected();
    const std::optional<QString> value = element->value();
    if (!value || !hasNonWhiteSpace(*value))
        return CaptureError::nothingSelected();
    capture.source = TextCapture::Source::Accessibility;
    capture.wholeField = true;
    capture.text = *value;
    capture.element = element;
    capture.anchorRect = elementFrame(*element);
    if (!capture.anchorRect)
        capture.anchorRect = pointerBox();
    return capture;
}

QCoro::Task<Expected<TextCapture, CaptureError>> TextBridge::captureByCopy(
    TextCapture capture, AccessibleElementPointer element, bool allowWholeField, bool waitForTree, CancelToken token)
{
    // Ctrl+C might copy a password.
    if (focusIsOnPasswordField(capture.app))
        co_return CaptureError::secureField();
    const Expected<std::optional<QString>, CaptureError> copy
        = co_await copyViaClipboard(capture.app ? capture.app->window : 0, token);
    if (!copy)
        co_return copy.error();
    const std::optional<QString>& copied = *copy;
    if (copied && !copied->isEmpty()) {
        capture.source = TextCapture::Source::Clipboard;
        capture.wholeField = false;
        capture.text = *copied;
        capture.element = element;
        capture.anchorRect = element ? elementFrame(*element) : std::nullopt;
        if (!capture.anchorRect)
            capture.anchorRect = pointerBox();
        co_return capture;
    }
    if (!allowWholeField)
        co_return CaptureError::nothingSelected();
    if (element)
        co_return captureWholeField(std::move(capture), element);
    if (waitForTree)
        co_return co_await waitForChromiumFocus(std::move(capture), token);
    co_return CaptureError::nothingSelected();
}

QCoro::Task<Expected<TextCapture, CaptureError>> TextBridge::waitForChromiumFocus(
    TextCapture capture, CancelToken token)
{
    for (int attempt = 0; attempt < chromiumFocusAttempts; ++attempt) {
        co_await pause(chromiumFocusInterval, token);
        // The browser may join the bus only now.
        const AccessibleElementPointer application
            = capture.app ? m_desktop.accessibility.applicationElement(*capture.app) : nullptr;
        const AccessibleElementPointer focused = application ? application->focusedElement() : nullptr;
        if (!focused)
            continue;
        if (isSecureField(*focused))
            co_return CaptureError::secureField();
        co_return captureWholeField(std::move(capture), focused);
    }
    co_return CaptureError::nothingSelected();
}

Expected<TextCapture, CaptureError> TextBridge::captureOwnApp(bool allowWholeField)
{
    QWidget* view = OwnText::focusedTextView();
    if (!view)
        return CaptureError::nothingSelected();
    if (OwnText::isSecure(*view))
        return CaptureError::secureField();
    const QString all = OwnText::text(*view);
    TextRange range = OwnText::selectedRange(*view);
    const bool nothingSelected = range.length == 0;
    if (nothingSelected) {
        if (!allowWholeField || !hasNonWhiteSpace(all))
            return CaptureError::nothingSelected();
        range = {0, all.size()};
    }
    const RunningApplication own = m_desktop.workspace.ownApplication();
    TextCapture capture;
    capture.text = all.mid(range.location, range.length);
    capture.source = TextCapture::Source::OwnApp;
    capture.wholeField = nothingSelected;
    capture.app = own;
    capture.appName = ownAppName;
    capture.desktopEntryId = nonEmpty(own.desktopEntryId);
    const QRect covered = OwnText::rangeRect(*view, range);
    if (!covered.isEmpty())
        capture.anchorRect = toScreenRect(covered);
    capture.textView = view;
    capture.ownRange = range;
    return capture;
}

Expected<TextCapture, CaptureError> TextBridge::captureTerminal(const RunningApplication& terminal)
{
    // In a terminal Ctrl+C interrupts the program in the foreground: its selection is read from
    // the primary selection it already offers, and nothing is typed into it.
    const Expected<std::optional<QString>, ClipboardReadFailure> offered
        = m_desktop.clipboard.selectionOffered(terminal, selectionReadLimit);
    const std::optional<QString> selected = offered ? *offered : std::nullopt;
    if (!selected || !hasNonWhiteSpace(*selected))
        return CaptureError::nothingSelected();
    TextCapture capture;
    capture.text = *selected;
    capture.source = TextCapture::Source::Terminal;
    capture.app = terminal;
    capture.appName = terminal.name.isEmpty() ? unnamedApp : terminal.name;
    capture.desktopEntryId = nonEmpty(terminal.desktopEntryId);
    capture.anchorRect = pointerBox();
    return capture;
}

AccessibleElementPointer TextBridge::findFocusedTextElement(const AccessibleElementPointer& application, int limit)
{
    if (!application)
        return nullptr;
    AccessibleElementPointer root = application->focusedWindow();
    if (!root)
        root = application->mainWindow();
    if (!root)
        return nullptr;
    // The limit counts the elements examined, not those queued.
    QList<AccessibleElementPointer> queue {root};
    const QDeadlineTimer deadline(focusSearchTime);
    for (qsizetype index = 0; index < queue.size() && index < std::max(limit, 0) && !deadline.hasExpired(); ++index) {
        AccessibleElement& element = *queue[index];
        if (isTextRole(element.role()) && element.isFocused() == true)
            return queue[index];
        queue.append(element.children());
    }
    return nullptr;
}

bool TextBridge::isTextRole(AccessibleRole role)
{
    return isTextInputRole(role);
}

bool TextBridge::isSecureField(AccessibleElement& element)
{
    return element.role() == AccessibleRole::PasswordField;
}

bool TextBridge::focusIsOnPasswordField(const std::optional<RunningApplication>& application)
{
    if (!application)
        return false;
    // What the app says now, and what it announced last: while the focus moves (under a grab,
    // or as the window comes back to the front) the two may differ, and either may be right.
    Accessibility& accessibility = m_desktop.accessibility;
    const AccessibleElementPointer applicationElement = accessibility.applicationElement(*application);
    for (const AccessibleElementPointer& focus : {applicationElement ? applicationElement->focusedElement() : nullptr,
             accessibility.announcedFocus(*application)}) {
        if (focus && isSecureField(*focus))
            return true;
    }
    return false;
}

bool TextBridge::isEditableTextElement(AccessibleElement& element)
{
    return isTextRole(element.role()) || element.isValueSettable();
}

std::optional<ScreenRect> TextBridge::boundsForRange(AccessibleElement& element, std::optional<TextRange> range)
{
    if (!range || range->length < 1)
        return std::nullopt;
    const std::optional<QRect> bounds = element.boundsForRange(*range);
    if (!bounds || (bounds->width() <= 0 && bounds->height() <= 0))
        return std::nullopt;
    // Some toolkits answer (0, 0) for text they have not laid out.
    if (bounds->topLeft() == QPoint(0, 0))
        return std::nullopt;
    return toScreenRect(*bounds);
}

std::optional<ScreenRect> TextBridge::elementFrame(AccessibleElement& element)
{
    const std::optional<QRect> frame = element.frame();
    if (!frame || frame->width() <= 0 || frame->height() <= 0)
        return std::nullopt;
    return toScreenRect(QRect(frame->topLeft(), QSize(frame->width(), std::min(frame->height(), anchorHeightLimit))));
}

std::optional<ScreenRect> TextBridge::pointerBox()
{
    const std::optional<QPoint> position = m_desktop.workspace.pointerPosition();
    if (!position)
        return std::nullopt;
    const ScreenPoint pointer = ScreenGeometry::fromQt(QPointF(*position), ScreenGeometry::primaryBottomInQt());
    return ScreenRect {pointer.x, pointer.y - 4, 1, 8};
}

ScreenRect TextBridge::toScreenRect(const QRect& rect)
{
    return ScreenGeometry::fromQt(QRectF(rect), ScreenGeometry::primaryBottomInQt());
}

} // namespace scrivlet
