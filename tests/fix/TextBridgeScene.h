#pragma once

// A made-up desktop for the text bridge's logic: an editor in front, on the accessibility bus,
// its text field focused with "teh" selected in "Fix teh text", and the user's clipboard holding
// text and HTML. Its keyboard plays the app in front: Ctrl+C copies `copies` (when set), Ctrl+V
// fetches the pasted text a moment later (when `fetchesPaste`), Ctrl+X cuts what the app offers as
// its selection (when it offers one), Ctrl+Z takes the last paste out again. The app handles a
// click it had not shown yet before the paste's key; a paste it fetches lands over the field's
// selection as it is then (`putInAfter` later).
#include "fix/TextBridge.h"
#include "platform/fake/FakeDesktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

namespace scrivlet::testing {

using CaptureResult = std::optional<Expected<TextCapture, CaptureError>>;

// Where a made-up layout puts C, V and A, away from the US positions.
constexpr NativeKey layoutC = 31;
constexpr NativeKey layoutV = 32;
constexpr NativeKey layoutA = 33;
constexpr NativeKey layoutX = 34;
constexpr NativeKey layoutZ = 37;
constexpr std::uint8_t control = std::uint8_t(KeyModifier::Control);
constexpr int generousTimeout = 10000;

using ReplaceResult = std::optional<ReplaceOutcome>;

// What `TextBridge::replace` answers when the text was written where it was captured: in one
// step of the app's undo (a paste, our own widgets), or not known to be one (two steps over the
// accessibility bus, a paste and a cut, a field that was never found).
inline const ReplaceResult writtenInPlace {ReplaceOutcome::written(true)};
inline const ReplaceResult writtenWithoutUndo {ReplaceOutcome::written(false)};

inline const RunningApplication editor {QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), 77, 5};

inline QCoro::Task<> captureInto(
    CaptureResult& result, TextBridge& bridge, bool allowWholeField, CancelToken token = CancelToken())
{
    result = co_await bridge.capture(allowWholeField, token);
}

inline QCoro::Task<> replaceInto(
    ReplaceResult& result, TextBridge& bridge, TextCapture capture, QString text, bool preferAccessibility)
{
    result = co_await bridge.replace(std::move(capture), std::move(text), preferAccessibility, CancelToken());
}

inline ScreenRect screenRect(const QRect& rect)
{
    return ScreenGeometry::fromQt(QRectF(rect), ScreenGeometry::primaryBottomInQt());
}

inline std::shared_ptr<FakeElement> element(AccessibleRole role)
{
    auto made = std::make_shared<FakeElement>();
    made->elementRole = role;
    return made;
}

// Shows `window` (one of this program's own) and gives `focus` the keyboard focus; false when
// that did not happen in time.
inline bool showWithFocus(QWidget& window, QWidget& focus)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    focus.setFocus();
    QDeadlineTimer deadline(generousTimeout);
    while (QApplication::focusWidget() != &focus && !deadline.hasExpired())
        QTest::qWait(5);
    return QApplication::focusWidget() == &focus;
}

struct Scene
{
    FakeDesktop fake;
    std::shared_ptr<FakeElement> application = element(AccessibleRole::Application);
    std::shared_ptr<FakeElement> window = element(AccessibleRole::Window);
    std::shared_ptr<FakeElement> field = element(AccessibleRole::TextField);
    TextBridge bridge {fake.desktop()};
    std::optional<QString> copies;
    bool fetchesPaste = true;
    // Whether the fetched paste lands in the field (over its selection), as it reads on the bus,
    // and how long after the fetch it shows there.
    bool pasteLands = true;
    int putInAfter = 0; // milliseconds
    // A click that reaches the app just before the paste's key, after the bridge last looked: the
    // app moves its selection there as it handles the key.
    std::optional<TextRange> clickAtTheKey;
    // The field as it was before the last paste, which Ctrl+Z gives back.
    std::optional<std::pair<QString, std::optional<TextRange>>> beforeLastPaste;
    ClipboardSnapshot users {{{QStringLiteral("text/plain"), QByteArrayLiteral("user’s text")},
        {QStringLiteral("text/html"), QByteArrayLiteral("<b>user’s</b> text")}}};

    Scene()
    {
        fake.workspace.front = editor;
        fake.workspace.pointer = QPoint(500, 300);
        fake.keyboard.setKeyForLetter(U'c', layoutC);
        fake.keyboard.setKeyForLetter(U'v', layoutV);
        fake.keyboard.setKeyForLetter(U'a', layoutA);
        fake.keyboard.setKeyForLetter(U'x', layoutX);
        fake.keyboard.setKeyForLetter(U'z', layoutZ);
        application->process = editor.processId;
        application->focus = field;
        application->activeWindow = window;
        window->focused = false;
        window->childElements = {element(AccessibleRole::Other), field};
        field->process = editor.processId;
        field->text = QStringLiteral("Fix teh text");
        field->selection = TextRange {4, 3};
        field->rangeBounds = QRect(140, 205, 30, 20);
        field->elementFrame = QRect(100, 200, 300, 30);
        fake.accessibility.applications.insert(editor.processId, application);
        fake.clipboard.writeFromElsewhere(users);
        fake.keyboard.onPost = [this](const FakeKeyboard::PostedKey& key) {
            if (key == FakeKeyboard::PostedKey {layoutC, control} && copies)
                fake.clipboard.writeFromElsewhere({{{QStringLiteral("text/plain"), copies->toUtf8()}}});
            if (key == FakeKeyboard::PostedKey {layoutX, control} && fake.clipboard.offeredSelection) {
                const QByteArray cut = fake.clipboard.offeredSelection->toUtf8();
                fake.clipboard.offeredSelection.reset();
                fake.clipboard.writeFromElsewhere({{{QStringLiteral("text/plain"), cut}}});
            }
            if (key == FakeKeyboard::PostedKey {layoutV, control}) {
                field->showUnshownSelection();
                if (clickAtTheKey)
                    field->selection = *std::exchange(clickAtTheKey, std::nullopt);
                if (fetchesPaste)
                    QTimer::singleShot(20, &fake.clipboard, [this] { pasteIntoTheField(); });
            }
            if (key == FakeKeyboard::PostedKey {layoutZ, control} && beforeLastPaste) {
                field->text = beforeLastPaste->first;
                field->selection = beforeLastPaste->second;
                beforeLastPaste.reset();
            }
        };
    }

    void pasteIntoTheField()
    {
        const std::optional<QString> pasted = fake.clipboard.text();
        const bool ours = fake.clipboard.holdsTransientText();
        fake.clipboard.fetchTransientText();
        if (!ours || !pasteLands || !pasted)
            return;
        QTimer::singleShot(putInAfter, &fake.clipboard, [this, pasted] {
            if (!field->text || !field->selection)
                return;
            beforeLastPaste = {*field->text, field->selection};
            const TextRange range = *field->selection;
            field->text = field->text->left(range.location) + *pasted + field->text->mid(range.end());
            field->selection = TextRange {range.location + pasted->size(), 0};
        });
    }

    // What the bridge captures now; none when it did not finish in time.
    CaptureResult capture(bool allowWholeField, CancelToken token = CancelToken())
    {
        CaptureResult result;
        captureInto(result, bridge, allowWholeField, token);
        QDeadlineTimer deadline(generousTimeout);
        while (!result && !deadline.hasExpired())
            QTest::qWait(5);
        return result;
    }

    // What the bridge's replacement answers; none when it did not finish in time.
    ReplaceResult replace(const TextCapture& capture, const QString& text, bool preferAccessibility)
    {
        ReplaceResult result;
        replaceInto(result, bridge, capture, text, preferAccessibility);
        QDeadlineTimer deadline(generousTimeout);
        while (!result && !deadline.hasExpired())
            QTest::qWait(5);
        return result;
    }
};

} // namespace scrivlet::testing
