// How soon the settings window shows: from WindowManager::showSettings to the first paint of the
// General pane in a new window, and from a click on a sidebar row to the first paint of that
// pane. Needs an X desktop: bench/settings_window.sh runs it inside one. Each repetition is one
// opening or one switch; read the medians.
#include "../tests/settings/SettingsScene.h"
#include "DesktopFixBenchmark.h"
#include "app/WindowManager.h"
#include "settings/window/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace scrivlet;
using scrivlet::bench::waitUntil;

namespace {

// Notes when a widget is first painted.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Harness
{
    testing::SettingsScene scene;
    WindowManager windows {scene.defaults, &scene.state.prefs()};
    SettingsWindow* view = nullptr;
};

Harness* harness = nullptr;

// Waits for the pane `view` shows now to be painted; false when it was not in time.
bool waitForPanePaint(SettingsWindow& view)
{
    FirstPaint paint(view.paneView());
    return waitUntil([&paint] { return paint.painted; });
}

// Closes the settings window and waits until it is gone, so the next opening builds a new one.
void closeSettings()
{
    if (QWidget* window = harness->windows.settingsWindow())
        window->close();
    waitUntil([] { return harness->windows.settingsWindow() == nullptr; });
    harness->view = nullptr;
}

void BM_OpenSettingsToGeneralPane(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        harness->windows.showSettings(SettingsPane::General);
        if (!harness->view || !waitForPanePaint(*harness->view)) {
            state.SkipWithError("the General pane was not painted");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        closeSettings();
    }
}

void BM_SidebarClickToNextPane(benchmark::State& state)
{
    // Each repetition opens a window of its own: a click on a closed window's row measures nothing.
    harness->windows.showSettings(SettingsPane::General);
    QWidget* window = harness->windows.settingsWindow();
    if (!window || !harness->view || !QTest::qWaitForWindowExposed(window)) {
        state.SkipWithError("the settings window did not show");
        return;
    }
    const QList<SettingsPane> panes {
        SettingsPane::Appearance, SettingsPane::Shortcuts, SettingsPane::Apps, SettingsPane::General};
    // Repetitions go on round the list: a click on the pane already shown changes nothing.
    static int next = 0;
    for (auto _ : state) {
        SettingsWindow& view = *harness->view;
        QWidget* row = view.row(panes.at(next++ % panes.size()));
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(row, Qt::LeftButton);
        if (!waitForPanePaint(view)) {
            state.SkipWithError("the pane was not painted");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    closeSettings();
}

void twentyRuns(benchmark::internal::Benchmark* measurement)
{
    measurement->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(BM_OpenSettingsToGeneralPane)->Apply(twentyRuns);
BENCHMARK(BM_SidebarClickToNextPane)->Apply(twentyRuns);

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != u"xcb") {
        std::puts("bench_settings_window: needs an X desktop; run bench/settings_window.sh");
        return 0;
    }
    Harness made;
    made.windows.setContentFactory(QStringLiteral("settings"), [&made] {
        made.view = new SettingsWindow(made.scene.context);
        return made.view;
    });
    harness = &made;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    harness = nullptr;
    return 0;
}
