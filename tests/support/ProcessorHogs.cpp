#include "ProcessorHogs.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace scrivlet::test {

ProcessorHogs::ProcessorHogs(int count)
{
    for (int index = 0; index < count; ++index) {
        const pid_t child = fork();
        if (child == 0) {
            // A session of its own, as a program started elsewhere: the scheduler shares the
            // processors between sessions first (autogroups), then between their threads.
            setsid();
            alarm(900);
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (child > 0)
            m_children.push_back(child);
    }
}

ProcessorHogs::~ProcessorHogs()
{
    for (const pid_t child : m_children) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

} // namespace scrivlet::test
