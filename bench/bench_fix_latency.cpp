// How long the desktop side of a fix takes in a Qt application, with no model: the front window,
// the focused element, the selection read and the result written back. Two ways:
//   - through the accessibility bus, from the shortcut press to the replaced text;
//   - through the clipboard (Ctrl+C, Ctrl+V), from the release of the shortcut's keys to the
//     replaced text, with the user's clipboard saved before and restored after.
// Needs an X desktop with the accessibility bus: bench/fix_latency.sh runs it inside one. Each
// repetition is one fix; read the medians.
#include "../tests/platform/TextTargetApp.h"
#include "fix/HotKeyCenter.h"
#include "platform/Desktop.h"
#include "platform/MacKeyCodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace scrivlet;

namespace {

constexpr std::uint32_t keyK = 0x28;
constexpr std::uint32_t controlAlt = MacKeyCodes::controlMask | MacKeyCodes::optionMask;
constexpr int repetitions = 25;

TextTargetApp* target = nullptr;

// Runs the event loop until `done`, checking it after every event and every millisecond (the
// poll of the key state), without spinning.
bool waitUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(1);
    while (!done()) {
        if (timer.elapsed() > timeoutMilliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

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

void BM_ReleaseToReplacedThroughClipboard(benchmark::State& state)
{
    Desktop& desktop = Desktop::system();
    Keyboard& keyboard = desktop.keyboard;
    Clipboard& clipboard = desktop.clipboard;
    clipboard.setText(QStringLiteral("the user’s clipboard"));
    int round = 0;
    for (auto _ : state) {
        bool pressed = false;
        const QString expected = prepare(++round, [&pressed] { pressed = true; });
        // The user presses the shortcut and lets go a moment later.
        xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k")});
        waitUntil([&pressed] { return pressed; });
        const ClipboardSnapshot saved = clipboard.snapshot();
        xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+k")});
        QElapsedTimer sinceRelease;
        sinceRelease.start();

        // Synthetic keys must wait until the grab has ended with the key's release.
        const QList<NativeKey> shortcutKey {desktop.shortcuts.lastPressedKey().value_or(0)};
        waitUntil([&] { return !keyboard.isAnyHeld(shortcutKey); });
        const std::uint64_t beforeCopy = clipboard.changeCount();
        keyboard.postKey(keyboard.keyForLetter('c', UsKeyPositions::c), std::uint8_t(KeyModifier::Control));
        waitUntil([&] { return clipboard.changeCount() != beforeCopy; }, 500);
        const std::optional<QString> copied = clipboard.text();

        bool fetched = false;
        const QMetaObject::Connection fetch
            = QObject::connect(&clipboard, &Clipboard::transientTextFetched, [&fetched] { fetched = true; });
        clipboard.setTransientText(QStringLiteral("the"));
        keyboard.postKey(keyboard.keyForLetter('v', UsKeyPositions::v), std::uint8_t(KeyModifier::Control));
        waitUntil([&fetched] { return fetched; }, 500);
        QObject::disconnect(fetch);
        clipboard.restore(saved);
        if (copied != QStringLiteral("teh") || !target->waitForText(QStringLiteral("line"), expected)) {
            state.SkipWithError("the text was not replaced");
            break;
        }
        state.SetIterationTime(double(sinceRelease.nsecsElapsed()) / 1e9);
    }
    HotKeyCenter::shared().unregisterAll();
}

BENCHMARK(BM_PressToReplacedThroughAccessibility)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseToReplacedThroughClipboard)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(repetitions)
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
