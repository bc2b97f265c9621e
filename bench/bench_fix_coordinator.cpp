// How long a whole fix takes outside the model: from the shortcut press to the
// replaced text in a Qt application, through the real fix coordinator (refusal
// checks, capture, session, prompt assembly, clean-up, diff, history,
// write-back) with an engine that answers at once. Three ways:
//   - a target on the accessibility bus: read and written over the bus;
//   - a GTK target on the bus, whose window loses the focus to the shortcut's
//   grab until the keys are up: read and written over the bus once it is back;
//   - a target kept off the bus: a synthetic Ctrl+C and Ctrl+V with the user's
//   clipboard restored.
// Needs an X desktop with the accessibility bus: bench/fix_coordinator.sh runs
// it inside one. Each repetition is one fix; read the medians.
#include "../tests/platform/TextTargetApp.h"
#include "DesktopFixBenchmark.h"
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "fix/FixFeedback.h"
#include "fix/TextBridge.h"
#include "memory/HistoryStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace scrivlet;
using scrivlet::bench::waitUntil;

namespace {

// Answers every request with the corrected word, at once.
class InstantEngine : public TextEngine
{
public:
    TextStream stream(GenerationRequest, CancelToken) override { co_yield StreamItem(QStringLiteral("the")); }
};

// Toasts and alerts cost nothing here: the figure is the fix's own work.
class SilentFeedback : public FixFeedback
{
public:
    void showToast(const ToastView&, const std::optional<ScreenRect>&, double, bool) override { }
    void hideToast() override { }
    void askForAccessibility(std::function<void(bool)> answered) override { answered(false); }
    void showSettings(SettingsPane) override { }
};

struct Harness
{
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath(QStringLiteral("defaults.json"))};
    std::unique_ptr<AppState> state;
    SilentFeedback feedback;
    std::unique_ptr<DesktopFixPanels> panels;
    std::unique_ptr<FixCoordinator> coordinator;
    TextTargetApp* target = nullptr;
};

Harness* harness = nullptr;

void runFixes(benchmark::State& benchmarkState, TextTargetApp& target, bool waitForFocus)
{
    QElapsedTimer sincePress;
    // Connected before the hot-key centre's own handler, so the clock starts
    // first.
    const QMetaObject::Connection pressed = QObject::connect(&Desktop::system().shortcuts, &GlobalShortcuts::pressed,
        [&sincePress](ShortcutIdentifier) { sincePress.start(); });
    harness->coordinator->registerShortcuts();
    int round = 0;
    for (auto _ : benchmarkState) {
        ++round;
        const QString sentence = QStringLiteral("Fix teh text %1").arg(round);
        if (waitForFocus)
            target.setWithFocus(QStringLiteral("line"), sentence, 4, 7);
        else
            target.set(QStringLiteral("line"), sentence, 4, 7);
        const QString expected = QStringLiteral("Fix the text %1").arg(round);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+g")});
        if (!target.waitForText(QStringLiteral("line"), expected)) {
            benchmarkState.SkipWithError("the text was not replaced");
            break;
        }
        benchmarkState.SetIterationTime(double(sincePress.nsecsElapsed()) / 1e9);
        // Let the clipboard restore and the bookkeeping of this fix end before the
        // next press.
        waitUntil([] { return !harness->coordinator->isReplacing() && !harness->state->isWorking(); });
    }
    QObject::disconnect(pressed);
    HotKeyCenter::shared().unregisterAll();
}

TextTargetApp* busTarget = nullptr;
TextTargetApp* gtkTarget = nullptr;
TextTargetApp* hiddenTarget = nullptr;

void BM_PressToReplacedThroughAccessibility(benchmark::State& state)
{
    harness->state->prefs().setInsertMethod(InsertMethod::Accessibility);
    busTarget->bringToFront();
    runFixes(state, *busTarget, true);
}

void BM_PressToReplacedThroughAccessibilityInGtk(benchmark::State& state)
{
    if (!gtkTarget) {
        state.SkipWithError("no GTK target (SCRIVLET_GTK_TEXT_TARGET)");
        return;
    }
    harness->state->prefs().setInsertMethod(InsertMethod::Accessibility);
    gtkTarget->bringToFront();
    runFixes(state, *gtkTarget, true);
}

void BM_PressToReplacedThroughClipboard(benchmark::State& state)
{
    harness->state->prefs().setInsertMethod(InsertMethod::Paste);
    hiddenTarget->bringToFront();
    runFixes(state, *hiddenTarget, false);
}

BENCHMARK(BM_PressToReplacedThroughAccessibility)->Apply(bench::oneFixPerRepetition);
BENCHMARK(BM_PressToReplacedThroughAccessibilityInGtk)->Apply(bench::oneFixPerRepetition);
BENCHMARK(BM_PressToReplacedThroughClipboard)->Apply(bench::oneFixPerRepetition);

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QByteArray targetPath = qgetenv("SCRIVLET_QT_TEXT_TARGET");
    if (QGuiApplication::platformName() != u"xcb" || targetPath.isEmpty()) {
        std::puts("bench_fix_coordinator: needs an X desktop and "
                  "SCRIVLET_QT_TEXT_TARGET; run bench/fix_coordinator.sh");
        return 0;
    }
    Desktop& desktop = Desktop::system();
    desktop.accessibility.enable();
    TextTargetApp onBus;
    TextTargetApp offBus;
    if (!onBus.start(QString::fromLocal8Bit(targetPath))
        || !offBus.start(QStringLiteral("env"),
            {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"), QString::fromLocal8Bit(targetPath)})) {
        std::fputs("bench_fix_coordinator: the Qt targets did not start\n", stderr);
        return 1;
    }
    busTarget = &onBus;
    hiddenTarget = &offBus;
    TextTargetApp gtk;
    const QByteArray gtkPath = qgetenv("SCRIVLET_GTK_TEXT_TARGET");
    if (!gtkPath.isEmpty() && gtk.start(QStringLiteral("/usr/bin/python3"), {QString::fromLocal8Bit(gtkPath)}))
        gtkTarget = &gtk;

    Harness made;
    made.state = std::make_unique<AppState>(
        made.defaults, testing::appStateLocationsIn(QDir(made.folder.path())), systemClock(), desktop.accessibility);
    AppState& state = *made.state;
    state.providers().setKey(QStringLiteral("sk-bench"), QStringLiteral("openai"));
    state.prefs().setDefaultEngine(EngineChoice::provider(QStringLiteral("openai"), QString()));
    state.prefs().setReplaceMode(ReplaceMode::Instant);
    state.prefs().setShowConfirmation(false);
    made.panels = std::make_unique<DesktopFixPanels>(state.actions(), state.prefs(), [] { return std::nullopt; });
    made.coordinator
        = std::make_unique<FixCoordinator>(FixCoordinator::Services {state, TextBridge::shared(), desktop.workspace,
            desktop.clipboard, HotKeyCenter::shared(), made.feedback, *made.panels, EventSounds::system(),
            SleepInhibitor::system(), [](const EngineChoice&) -> Expected<std::unique_ptr<TextEngine>, EngineError> {
                return std::unique_ptr<TextEngine>(std::make_unique<InstantEngine>());
            }});
    harness = &made;
    desktop.clipboard.setText(QStringLiteral("the user’s clipboard"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    harness = nullptr;
    return 0;
}
