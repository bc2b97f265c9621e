// How long the desktop side of a fix takes in a Qt application, with no model: the front window,
// the focused element, the selection read and the result written back. Two ways:
//   - through the accessibility bus, from the shortcut press to the replaced text;
//   - through the clipboard, with the text bridge's own copy and paste (Ctrl+C, Ctrl+V), from
//     the release of the shortcut's keys to the replaced text; the user's clipboard (text, HTML
//     and an image, owned by another app) is taken aside before and comes back after: how long
//     after the paste began is the counter clipboard_back_ms.
// Needs an X desktop with the accessibility bus: bench/fix_latency.sh runs it inside one. Each
// repetition is one fix; read the medians.
#include "../tests/platform/TextTargetApp.h"
#include "DesktopFixBenchmark.h"
#include "fix/HotKeyCenter.h"
#include "fix/TextBridge.h"
#include "platform/Desktop.h"
#include "platform/StoredKeyCodes.h"
#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <xcb/xtest.h>

#include <cstdio>

using namespace scrivlet;
using scrivlet::bench::waitUntil;

namespace {

constexpr std::uint32_t keyK = 0x28;
constexpr std::uint32_t controlAlt = StoredKeyCodes::controlMask | StoredKeyCodes::altMask;
TextTargetApp* target = nullptr;
TextTargetApp* clipboardOwner = nullptr;
const QString usersText = QStringLiteral("the user’s clipboard");

// The user's hands, through xdotool (XTEST), as the tests type.
void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Puts a fresh sentence with a selected typo into the target and registers the shortcut, whose
// action is `fix`. Returns the text the target must end with.
QString prepare(int round, std::function<void()> fix)
{
    target->set(QStringLiteral("line"), QStringLiteral("Fix teh text %1").arg(round), 4, 7);
    waitUntil([] {
        AccessibleElementPointer focused = Desktop::system().accessibility.focusedElement();
        return focused && focused->processId() == target->processId();
    });
    HotKeyCenter::shared().registerBindings(
        {{QStringLiteral("fix"), {keyK, controlAlt, QStringLiteral("K")}, std::move(fix)}});
    return QStringLiteral("Fix the text %1").arg(round);
}

// The reads of a capture through the accessibility bus; the focused element, or none.
AccessibleElementPointer captureThroughAccessibility()
{
    Desktop& desktop = Desktop::system();
    const std::optional<RunningApplication> front = desktop.workspace.frontApplication();
    if (!front || !desktop.accessibility.isEnabled())
        return nullptr;
    AccessibleElementPointer app = desktop.accessibility.applicationElement(*front);
    AccessibleElementPointer element = app ? app->focusedElement() : nullptr;
    if (!element || element->role() == AccessibleRole::PasswordField)
        return nullptr;
    const std::optional<TextRange> range = element->selectedRange();
    const std::optional<QString> selected = element->selectedText();
    if (!range || !selected || selected->isEmpty())
        return nullptr;
    benchmark::DoNotOptimize(element->value());
    benchmark::DoNotOptimize(element->boundsForRange(*range));
    return element;
}

void BM_PressToReplacedThroughAccessibility(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer sincePress;
        bool written = false;
        const QString expected = prepare(++round, [&] {
            sincePress.start();
            if (AccessibleElementPointer element = captureThroughAccessibility()) {
                const std::optional<QString> before = element->value();
                written = element->setSelectedText(QStringLiteral("the"));
                benchmark::DoNotOptimize(element->value() != before);
            }
        });
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
        if (!target->waitForText(QStringLiteral("line"), expected) || !written) {
            state.SkipWithError("the text was not replaced");
            break;
        }
        state.SetIterationTime(double(sincePress.nsecsElapsed()) / 1e9);
    }
    HotKeyCenter::shared().unregisterAll();
}

// The window the keys go to: the one in front, as for a fix.
std::uint64_t frontWindow()
{
    const std::optional<RunningApplication> front = Desktop::system().workspace.frontApplication();
    return front ? front->window : 0;
}

QCoro::Task<> copyInto(std::optional<std::optional<QString>>& copied)
{
    const Expected<std::optional<QString>, CaptureError> copy
        = co_await TextBridge::shared().copyViaClipboard(frontWindow(), CancelToken());
    copied = copy ? *copy : std::nullopt;
}

QCoro::Task<> pasteInto(bool& pasted, QString text)
{
    co_await TextBridge::shared().pasteViaClipboard(frontWindow(), std::move(text), nullptr, CancelToken());
    pasted = true;
}

// Lets go of Ctrl+Alt+K at once, without stopping this program's event loop (xdotool would).
void releaseShortcut()
{
    xcb_connection_t* x = XcbConnection::connection();
    const XKeyboardMapping mapping = XKeyboardMapping::current();
    for (std::uint32_t keysym : {std::uint32_t('k'), 0xffe9u /* Alt_L */, 0xffe3u /* Control_L */}) {
        if (const std::optional<NativeKey> key = mapping.keyFor(keysym))
            xcb_test_fake_input(x, XCB_KEY_RELEASE, std::uint8_t(*key), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    }
    xcb_flush(x);
}

// The user's clipboard, owned by another application, in three formats.
void giveUserTheClipboard()
{
    clipboardOwner->setClipboard({
        {QStringLiteral("text/plain"), usersText.toUtf8()},
        {QStringLiteral("text/html"), QByteArrayLiteral("<p>the <b>user’s</b> clipboard</p>")},
        {QStringLiteral("image/png"), TextTargetApp::smallPng()},
    });
    waitUntil([] { return Desktop::system().clipboard.text() == usersText; });
}

void BM_ReleaseToReplacedThroughClipboard(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        giveUserTheClipboard();
        // The shortcut starts the copy, which takes the user's clipboard aside and waits for the
        // shortcut's keys to come up before it sends Ctrl+C.
        bool pressed = false;
        std::optional<std::optional<QString>> copied;
        const QString expected = prepare(++round, [&pressed, &copied] {
            pressed = true;
            copyInto(copied);
        });
        // The user presses the shortcut, holds it a moment (longer or shorter from one round to
        // the next) and lets go, while this program goes about its work.
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k")});
        waitUntil([&pressed] { return pressed; });
        QElapsedTimer held;
        held.start();
        waitUntil([&held, round] { return held.elapsed() >= 40 + round * 7 % 50; });
        releaseShortcut();
        QElapsedTimer sinceRelease;
        sinceRelease.start();
        waitUntil([&copied] { return copied.has_value(); });
        bool pasted = false;
        QElapsedTimer sincePaste;
        sincePaste.start();
        pasteInto(pasted, QStringLiteral("the"));
        if (copied != std::optional(std::optional(QStringLiteral("teh")))
            || !target->waitForText(QStringLiteral("line"), expected)) {
            state.SkipWithError("the text was not replaced");
            break;
        }
        state.SetIterationTime(double(sinceRelease.nsecsElapsed()) / 1e9);
        // The user's clipboard comes back once the target is done with the text.
        if (!waitUntil([&pasted] { return pasted; }) || Desktop::system().clipboard.text() != usersText) {
            state.SkipWithError("the user's clipboard did not come back");
            break;
        }
        state.counters["clipboard_back_ms"] = double(sincePaste.elapsed());
    }
    HotKeyCenter::shared().unregisterAll();
}

// The write-back as a fix makes it, `TextBridge::replace` with its look at what the app has
// selected right before the write: from the call to the replaced text, the app already in front.
// The capture is read as a fix reads it: over the bus (the selection's range and the field's
// text), or, for an app whose field is not on the bus, the copied text alone.
enum class WriteBack { OverTheBus, BusReadPasted, CopiedPasted };

void BM_ReplaceThroughTheBridge(benchmark::State& state)
{
    const auto way = WriteBack(state.range(0));
    state.SetLabel(way == WriteBack::OverTheBus ? "read and written over the bus"
            : way == WriteBack::BusReadPasted   ? "read over the bus, pasted"
                                                : "copied, pasted");
    int round = 0;
    for (auto _ : state) {
        giveUserTheClipboard();
        const QString expected = prepare(++round, [] {});
        HotKeyCenter::shared().unregisterAll();
        TextCapture capture;
        capture.text = QStringLiteral("teh");
        capture.app = Desktop::system().workspace.frontApplication();
        if (way == WriteBack::CopiedPasted) {
            capture.source = TextCapture::Source::Clipboard;
        } else {
            capture.source = TextCapture::Source::Accessibility;
            capture.element = captureThroughAccessibility();
            if (!capture.element) {
                state.SkipWithError("the selection was not read over the bus");
                break;
            }
            capture.accessibleRange = capture.element->selectedRange();
            capture.accessibleValue = capture.element->value();
        }
        const auto outcome = std::make_shared<std::optional<ReplaceOutcome>>();
        QElapsedTimer sinceCall;
        sinceCall.start();
        [](std::shared_ptr<std::optional<ReplaceOutcome>> done, TextCapture captured,
            bool overTheBus) -> QCoro::Task<> {
            *done = co_await TextBridge::shared().replace(
                std::move(captured), QStringLiteral("the"), overTheBus, CancelToken());
        }(outcome, capture, way == WriteBack::OverTheBus);
        if (!target->waitForText(QStringLiteral("line"), expected)) {
            state.SkipWithError("the text was not replaced");
            break;
        }
        state.SetIterationTime(double(sinceCall.nsecsElapsed()) / 1e9);
        if (!waitUntil([outcome] { return outcome->has_value(); }, 30000)
            || (*outcome)->kind != ReplaceOutcome::Kind::Written || Desktop::system().clipboard.text() != usersText) {
            state.SkipWithError("the write-back did not end with the text written and the clipboard back");
            break;
        }
    }
}

// A copy while the clipboard's owner never answers (it lists its formats only after longer than
// anyone waits for it): from the shortcut's press to the end of the copy (the clipboard is taken
// aside as the copy starts, while the keys are still down).
void BM_PressToCopyEndWhenTheOwnerNeverAnswers(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        // The owner from the last round may still be asleep: its next answer tells it is awake.
        if (!clipboardOwner->text(QStringLiteral("line"))) {
            state.SkipWithError("the clipboard's owner did not wake up");
            break;
        }
        const std::uint64_t before = Desktop::system().clipboard.changeCount();
        clipboardOwner->setClipboard({{QStringLiteral("text/plain"), usersText.toUtf8()}}, {QStringLiteral("TARGETS")});
        waitUntil([before] { return Desktop::system().clipboard.changeCount() != before; });
        bool pressed = false;
        const auto copied = std::make_shared<bool>(false);
        QElapsedTimer sincePress;
        prepare(++round, [&pressed, &sincePress, copied] {
            sincePress.start();
            pressed = true;
            [](std::shared_ptr<bool> done) -> QCoro::Task<> {
                co_await TextBridge::shared().copyViaClipboard(frontWindow(), CancelToken());
                *done = true;
            }(copied);
        });
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k")});
        waitUntil([&pressed] { return pressed; });
        releaseShortcut();
        if (!waitUntil([copied] { return *copied; }, 30000)) {
            state.SkipWithError("the copy did not end");
            break;
        }
        state.SetIterationTime(double(sincePress.nsecsElapsed()) / 1e9);
    }
    HotKeyCenter::shared().unregisterAll();
}

// Owners whose clipboard cannot be taken aside whole, played by the tests' owner program: from the
// shortcut's press to the copy's refusal (nothing sent, the clipboard the owner's).
struct RefusingOwner
{
    const char* name;
    QStringList arguments;
};
const QList<RefusingOwner> refusingOwners {
    {"twelve formats, each after 4.5 s",
        {QStringLiteral("--formats"), QStringLiteral("10"), QStringLiteral("--data-after"), QStringLiteral("4500")}},
    {"80 MiB in one piece",
        {QStringLiteral("--text-size"), QStringLiteral("83886080"), QStringLiteral("--in-one-piece")}},
    {"three formats of 50 MB",
        {QStringLiteral("--text-size"), QStringLiteral("50000000"), QStringLiteral("--formats"), QStringLiteral("1")}},
    {"a list of formats in bytes", {QStringLiteral("--list-in-bytes")}},
    {"100,000 formats", {QStringLiteral("--formats"), QStringLiteral("100000")}},
};
QString ownerProgram;

void BM_PressToRefusalOfAnUnreadableClipboard(benchmark::State& state)
{
    const RefusingOwner& kind = refusingOwners[state.range(0)];
    state.SetLabel(kind.name);
    if (ownerProgram.isEmpty()) {
        state.SkipWithError("SCRIVLET_CLIPBOARD_OWNER is not set");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        QProcess owner;
        owner.start(ownerProgram, kind.arguments);
        if (!owner.waitForReadyRead(30000) || !owner.readAll().startsWith("ready")) {
            state.SkipWithError("the clipboard's owner did not start");
            break;
        }
        bool pressed = false;
        const auto refused = std::make_shared<std::optional<bool>>();
        QElapsedTimer sincePress;
        prepare(++round, [&pressed, &sincePress, refused] {
            sincePress.start();
            pressed = true;
            [](std::shared_ptr<std::optional<bool>> done) -> QCoro::Task<> {
                const Expected<std::optional<QString>, CaptureError> copy
                    = co_await TextBridge::shared().copyViaClipboard(frontWindow(), CancelToken());
                *done = !copy;
            }(refused);
        });
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k")});
        waitUntil([&pressed] { return pressed; });
        releaseShortcut();
        if (!waitUntil([refused] { return refused->has_value(); }, 60000)) {
            state.SkipWithError("the copy did not end");
            break;
        }
        state.SetIterationTime(double(sincePress.nsecsElapsed()) / 1e9);
        if (!**refused || owner.state() != QProcess::Running) {
            state.SkipWithError("the copy went ahead");
            break;
        }
        owner.kill();
        owner.waitForFinished(10000);
    }
    HotKeyCenter::shared().unregisterAll();
}

BENCHMARK(BM_PressToReplacedThroughAccessibility)->Apply(bench::oneFixPerRepetition);
BENCHMARK(BM_ReleaseToReplacedThroughClipboard)->Apply(bench::oneFixPerRepetition);
BENCHMARK(BM_ReplaceThroughTheBridge)->DenseRange(0, 2)->Apply(bench::oneFixPerRepetition);
// Each round waits seconds for an owner: a few rounds tell.
BENCHMARK(BM_PressToCopyEndWhenTheOwnerNeverAnswers)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressToRefusalOfAnUnreadableClipboard)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QByteArray targetPath = qgetenv("SCRIVLET_QT_TEXT_TARGET");
    if (QGuiApplication::platformName() != u"xcb" || targetPath.isEmpty()) {
        std::puts("bench_fix_latency: needs an X desktop and SCRIVLET_QT_TEXT_TARGET; run bench/fix_latency.sh");
        return 0;
    }
    Desktop::system().accessibility.enable();
    TextTargetApp qtTarget;
    if (!qtTarget.start(QString::fromLocal8Bit(targetPath))) {
        std::fputs("bench_fix_latency: the Qt target did not start\n", stderr);
        return 1;
    }
    target = &qtTarget;
    TextTargetApp owner;
    if (!owner.start(QString::fromLocal8Bit(targetPath))) {
        std::fputs("bench_fix_latency: the clipboard's owner did not start\n", stderr);
        return 1;
    }
    clipboardOwner = &owner;
    ownerProgram = QString::fromLocal8Bit(qgetenv("SCRIVLET_CLIPBOARD_OWNER"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
