#include "platform/ProgramRestart.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace scrivlet {

namespace {

// Tells the program started again which variable it was started for.
constexpr const char* restartedFor = "SCRIVLET_RESTARTED_FOR";

} // namespace

void restartOnceWithEnvironment(char** argv, const char* name, const char* value)
{
    if (const char* marked = std::getenv(restartedFor)) {
        if (std::strcmp(marked, name) == 0)
            unsetenv(name);
        unsetenv(restartedFor);
        return;
    }
    if (std::getenv(name))
        return;
    setenv(name, value, 1);
    setenv(restartedFor, name, 1);
    execv("/proc/self/exe", argv);
    unsetenv(name);
    unsetenv(restartedFor);
}

} // namespace scrivlet
