#pragma once

#include <mutex>

namespace scrivlet {

// The cancel flag of one generation: set from the main thread when its stream ends for any
// reason, read by the runtime's worker before each decoding step.
class LlamaCancelFlag
{
public:
    void cancel()
    {
        std::lock_guard locker(m_lock);
        m_cancelled = true;
    }

    bool isCancelled() const
    {
        std::lock_guard locker(m_lock);
        return m_cancelled;
    }

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};

} // namespace scrivlet
