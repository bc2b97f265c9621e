// A server that streams without end, read by the real fix coordinator in preview mode until the
// reply's limit (200,000 characters) stops it: with the preview panel on screen (offscreen) and
// with no view at all. Each run gives its total time and the main thread's longest stall, the
// longest gap between two ticks of a 1 ms timer: how long a key press, a click or a question of
// the accessibility bus would have waited. The server runs on its own thread and sends one piece
// of a few characters per write, as fast as the socket takes them, like a model server with an
// instant model.
//
// A run that has not reached the limit after `runLimit` is stopped (the preview's cancel); its
// figures then stand for the characters it read (`characters` below 200,000, `reached_limit` 0).

#include "../tests/fix/CoordinatorScene.h"
#include "EventStreamServer.h"
#include "app/DesktopFixPanels.h"
#include "engines/OpenAICompatibleEngine.h"
#include "platform/fake/FakeDesktopAppearance.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace scrivlet;
using namespace scrivlet::testing;
using namespace scrivlet::bench;

namespace {

constexpr std::chrono::seconds runLimit {60};

const QByteArray pieceEvent = R"(data: {"choices":[{"index":0,"delta":{"content":"word "}}]})"
                              "\n\n";

// The longest time the event loop did not come back, read from the gaps between the ticks of a
// 1 ms timer.
class StallWatch
{
public:
    StallWatch()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_ticker.start();
    }

    double longestMilliseconds() const { return double(m_longest) / 1e6; }

private:
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct RunFigures
{
    double seconds = 0;
    double longestStallMilliseconds = 0;
    qsizetype characters = 0;
    bool reachedLimit = false;
};

// One fix in preview mode on the endless stream, with or without the preview on screen.
RunFigures streamOnce(const EventStreamServer& server, bool withView)
{
    CoordinatorScene scene;
    scene.state.prefs().setReplaceMode(ReplaceMode::Preview);
    const QString baseUrl = server.baseUrl();
    scene.makeRealEngine = [baseUrl] {
        return std::make_unique<OpenAICompatibleEngine>(QStringLiteral("Bench"), baseUrl, QStringLiteral("sk-bench"),
            QStringLiteral("bench"), QMap<QString, QString>(), true, true);
    };
    DesktopFixPanels desktopPanels(scene.state.actions(), scene.state.prefs(), [] { return std::nullopt; });
    if (withView)
        scene.panels.shows = &desktopPanels;

    RunFigures figures;
    QElapsedTimer clock;
    clock.start();
    std::optional<StallWatch> watch;
    watch.emplace();
    scene.coordinator.run(scene.action(QStringLiteral("fix")));
    QDeadlineTimer deadline(runLimit);
    const auto ended = [&scene] {
        const std::shared_ptr<FixSession>& session = scene.coordinator.session();
        return scene.panels.previewSessions.size() == 1 && !scene.state.isWorking()
            && (!session || session->phase().kind() != FixSession::Phase::Kind::Working);
    };
    while (!ended() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.longestStallMilliseconds = watch->longestMilliseconds();
    watch.reset();
    if (!scene.panels.previewSessions.isEmpty()) {
        const std::shared_ptr<FixSession> session = scene.panels.previewSessions.first();
        figures.characters = session->streamed().size();
        figures.reachedLimit = session->phase() != FixSession::Phase::working();
    }
    scene.coordinator.closePreview(true);
    QTest::qWait(50);
    return figures;
}

void previewStream(benchmark::State& state)
{
    const bool withView = state.range(0) != 0;
    EventStreamServer server(pieceEvent, std::nullopt, Framing::Chunked);
    double longestStall = 0;
    double characters = 0;
    double reachedLimit = 1;
    for (auto _ : state) {
        const RunFigures figures = streamOnce(server, withView);
        state.SetIterationTime(figures.seconds);
        longestStall = std::max(longestStall, figures.longestStallMilliseconds);
        characters += double(figures.characters);
        reachedLimit = std::min(reachedLimit, figures.reachedLimit ? 1.0 : 0.0);
    }
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["characters"] = benchmark::Counter(characters, benchmark::Counter::kAvgIterations);
    state.counters["reached_limit"] = reachedLimit;
}

} // namespace

// Argument: 1 with the preview on screen, 0 with no view.
BENCHMARK(previewStream)
    ->ArgName("view")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
