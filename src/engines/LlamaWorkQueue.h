#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace scrivlet {

// A serial queue on one worker thread of its own: jobs run one at a time, in the order they were
// put on it; a delayed job runs once its time has come and can be cancelled until it starts.
// Destroying the queue runs the jobs already queued, drops the delayed ones and joins the thread.
class LlamaWorkQueue
{
public:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;
    using Ticket = std::uint64_t;

    LlamaWorkQueue();
    ~LlamaWorkQueue();
    LlamaWorkQueue(const LlamaWorkQueue&) = delete;
    LlamaWorkQueue& operator=(const LlamaWorkQueue&) = delete;

    void async(Job job);
    // Returns a ticket (never 0) that cancel() takes.
    Ticket asyncAfter(Clock::duration delay, Job job);
    void cancel(Ticket ticket);

private:
    struct Delayed
    {
        Clock::time_point due;
        Job job;
    };

    void run();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::map<Ticket, Delayed> m_delayed;
    Ticket m_lastTicket = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace scrivlet
