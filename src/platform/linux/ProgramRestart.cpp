#include "platform/ProgramRestart.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace scrivlet {

namespace {

// Tells the program started again which variable it was started for.
constexpr const char* restartedFor = "SCRIVLET_RESTARTED_FOR";

} // namespace

void restartOnceWithEnvironment(
    char** argv, const char* name, const char* value, std::initializer_list<const char*> userChoices)
{
    if (const char* marked = std::getenv(restartedFor)) {
        if (std::strcmp(marked, name) == 0)
            unsetenv(name);
        unsetenv(restartedFor);
        return;
    }
    for (const char* choice : userChoices) {
        if (std::getenv(choice))
            return;
    }
    setenv(name, value, 1);
    setenv(restartedFor, name, 1);
    // The running program's own file, even when its path has changed since it started.
    execv("/proc/self/exe", argv);
    unsetenv(name);
    unsetenv(restartedFor);
}

} // namespace scrivlet
