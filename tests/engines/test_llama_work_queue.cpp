// The runtime's serial queue: order, delayed jobs, cancelling them, and its end.

#include "engines/LlamaWorkQueue.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using namespace scrivlet;

class TestLlamaWorkQueue : public QObject
{
    Q_OBJECT

private slots:
    void jobsRunOneAtATimeInOrder()
    {
        std::vector<int> order;
        std::atomic<int> running = 0;
        std::atomic<bool> overlapped = false;
        {
            LlamaWorkQueue queue;
            for (int job = 0; job < 50; ++job) {
                queue.async([&, job] {
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    order.push_back(job);
                    running.fetch_sub(1);
                });
            }
        } // the queued jobs run before the queue is gone
        QCOMPARE(order.size(), size_t(50));
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        QVERIFY(!overlapped);
    }

    void delayedJobRunsAfterItsTimeUnlessCancelled()
    {
        LlamaWorkQueue queue;
        std::atomic<bool> kept = false;
        std::atomic<bool> cancelled = false;
        const auto start = LlamaWorkQueue::Clock::now();
        std::atomic<LlamaWorkQueue::Clock::duration> waited {};
        // The queue runs jobs in the order of their times, so once the later job has run, the
        // earlier one would have run before it had it not been cancelled.
        const LlamaWorkQueue::Ticket ticket = queue.asyncAfter(1000ms, [&] { cancelled = true; });
        queue.asyncAfter(1200ms, [&] {
            waited = LlamaWorkQueue::Clock::now() - start;
            kept = true;
        });
        QVERIFY(ticket != 0);
        // Cancelled while the worker waits for it.
        queue.cancel(ticket);
        QTRY_VERIFY_WITH_TIMEOUT(kept, 10000);
        QVERIFY(waited.load() >= 1200ms);
        QVERIFY(!cancelled);
    }

    void delayedJobsAreDroppedWithTheQueue()
    {
        std::atomic<bool> ran = false;
        {
            LlamaWorkQueue queue;
            queue.asyncAfter(50ms, [&] { ran = true; });
        }
        // The worker ended with the queue: nothing can run the job any more.
        QVERIFY(!ran);
    }
};

QTEST_GUILESS_MAIN(TestLlamaWorkQueue)
#include "test_llama_work_queue.moc"
