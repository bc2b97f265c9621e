#pragma once

// What the benchmarks of a fix on a real desktop share: the event-loop wait and the timing each
// of their measurements uses (one fix per repetition, timed by hand, medians read).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

namespace scrivlet::bench {

// Runs the event loop until `done`, checking it after every event and every millisecond, without
// spinning.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000)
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

// 25 fixes, each timed from its own start, reported as aggregates in milliseconds:
// BENCHMARK(…)->Apply(oneFixPerRepetition).
inline void oneFixPerRepetition(benchmark::internal::Benchmark* measurement)
{
    measurement->UseManualTime()->Iterations(1)->Repetitions(25)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

} // namespace scrivlet::bench
