#include "platform/ProgramRestart.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivlet {

namespace {

// Tells the program started again which variable it was started for.
constexpr const char* restartedFor = "SCRIVLET_RESTARTED_FOR";
constexpr const char* runningProgram = "/proc/self/exe";

// The path of the running program's file as the kernel knows it; " (deleted)" follows it once the
// file is gone.
std::string runningProgramPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink(runningProgram, path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

// Whether `path` is the very file this program runs from (not one put in its place since).
bool isRunningProgram(const std::string& path)
{
    struct stat running
    {
    };
    struct stat named
    {
    };
    return !path.empty() && stat(runningProgram, &running) == 0 && stat(path.c_str(), &named) == 0
        && running.st_dev == named.st_dev && running.st_ino == named.st_ino;
}

// The kernel names a process after the file it executed: a start through /proc/self/exe would
// name it "exe", and `ps -C`, `pgrep`, `killall` and the system monitors would not find the
// program by its name. Given back its file's name here.
void nameAfterProgramFile()
{
    std::string path = runningProgramPath();
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!name.empty())
        prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
}

} // namespace

void restartOnceWithEnvironment(
    char** argv, const char* name, const char* value, std::initializer_list<const char*> userChoices)
{
    if (const char* marked = std::getenv(restartedFor)) {
        if (std::strcmp(marked, name) == 0)
            unsetenv(name);
        unsetenv(restartedFor);
        nameAfterProgramFile();
        return;
    }
    for (const char* choice : userChoices) {
        if (std::getenv(choice))
            return;
    }
    setenv(name, value, 1);
    setenv(restartedFor, name, 1);
    // The running program's own file by its path, so that the process keeps the file's name; by
    // /proc/self/exe when that path no longer leads to it (the file was replaced or removed since
    // it started).
    if (const std::string path = runningProgramPath(); isRunningProgram(path))
        execv(path.c_str(), argv);
    execv(runningProgram, argv);
    unsetenv(name);
    unsetenv(restartedFor);
}

} // namespace scrivlet
