// A program that starts itself again with SCRIVLET_TEST_SETTING=on unless the user set it or
// SCRIVLET_TEST_OTHER_SETTING, as Scrivlet does for the settings its runtimes read before main(). Prints one line: the
// setting as it was before main() ran, the setting now, whether the restart marker is left, its process id and its
// arguments.
#include "platform/ProgramRestart.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "(none)";
}

// Read as a runtime's own start-up code reads it.
const std::string beforeMain = variable("SCRIVLET_TEST_SETTING");

} // namespace

int main(int argc, char** argv)
{
    scrivlet::restartOnceWithEnvironment(
        argv, "SCRIVLET_TEST_SETTING", "on", {"SCRIVLET_TEST_SETTING", "SCRIVLET_TEST_OTHER_SETTING"});
    std::printf("before-main=%s now=%s marker=%s pid=%d", beforeMain.c_str(), variable("SCRIVLET_TEST_SETTING").c_str(),
        variable("SCRIVLET_RESTARTED_FOR").c_str(), static_cast<int>(getpid()));
    for (int index = 1; index < argc; ++index)
        std::printf(" [%s]", argv[index]);
    std::printf("\n");
    return 0;
}
