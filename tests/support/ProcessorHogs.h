#pragma once

#include <sys/types.h>

#include <vector>

namespace scrivlet::test {

// Processes that keep processors busy until they are dropped: `count` of them, each spinning at
// plain priority in a session of its own (as programs started elsewhere are), on the processors
// this process may use. Each is killed (and waited for) when the object goes, and ends itself after
// 15 minutes should this process die first.
class ProcessorHogs
{
public:
    explicit ProcessorHogs(int count);
    ~ProcessorHogs();
    ProcessorHogs(const ProcessorHogs&) = delete;
    ProcessorHogs& operator=(const ProcessorHogs&) = delete;

    int count() const { return static_cast<int>(m_children.size()); }

private:
    std::vector<pid_t> m_children;
};

} // namespace scrivlet::test
