/*
 * Runs jobs one at a time on a single thread, taking them from a deque of immediate jobs and a map
 * of delayed ones, both guarded by m_lock. async(), asyncAfter() and the destructor change that
 * state and wake run(), which looks at all of it afresh after each wake and each job. A job runs
 * with the lock released, so it may itself queue or cancel others.
 */
#include "engines/LlamaWorkQueue.h"

#include <algorithm>

namespace scrivlet {

// m_thread is declared last, so the lock, the lists and the flags exist before run() touches them.
LlamaWorkQueue::LlamaWorkQueue()
    : m_thread([this] { run(); })
{ }

LlamaWorkQueue::~LlamaWorkQueue()
{
    {
        std::lock_guard locker(m_lock);
        m_stopping = true;
        m_delayed.clear();
    }
    m_wake.notify_one();
    m_thread.join();
}

void LlamaWorkQueue::async(Job job)
{
    {
        std::lock_guard locker(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

LlamaWorkQueue::Ticket LlamaWorkQueue::asyncAfter(Clock::duration delay, Job job)
{
    Ticket ticket;
    {
        std::lock_guard locker(m_lock);
        ticket = ++m_lastTicket;
        m_delayed.emplace(ticket, Delayed {Clock::now() + delay, std::move(job)});
    }
    m_wake.notify_one();
    return ticket;
}

void LlamaWorkQueue::cancel(Ticket ticket)
{
    Job dropped;
    {
        std::lock_guard locker(m_lock);
        if (auto found = m_delayed.find(ticket); found != m_delayed.end()) {
            dropped = std::move(found->second.job);
            m_delayed.erase(found);
        }
    }
    // `dropped` (and what it holds) goes out of scope outside the lock.
}

void LlamaWorkQueue::run()
{
    std::unique_lock locker(m_lock);
    for (;;) {
        auto due = std::min_element(m_delayed.begin(), m_delayed.end(),
            [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
        Job job;
        // A due delayed job goes ahead of the queued ones, earliest first. Stopping is tested
        // after both, so queued jobs still run before the thread ends.
        if (due != m_delayed.end() && due->second.due <= Clock::now()) {
            job = std::move(due->second.job);
            m_delayed.erase(due);
        } else if (!m_jobs.empty()) {
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        } else if (m_stopping) {
            return;
        } else if (due != m_delayed.end()) {
            // A copy: cancel() may erase the job while this thread waits for it.
            const Clock::time_point until = due->second.due;
            m_wake.wait_until(locker, until);
            continue;
        } else {
            m_wake.wait(locker);
            continue;
        }
        locker.unlock();
        job();
        // Destroys what the job captured while the lock is free, since such a destructor may call
        // into this queue.
        job = nullptr;
        locker.lock();
    }
}

} // namespace scrivlet
