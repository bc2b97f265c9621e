#include "engines/LlamaThreadWaiting.h"

#include "platform/ProgramRestart.h"

namespace scrivlet {

void letLlamaThreadsSleepWhileWaiting(char** argv)
{
    restartOnceWithEnvironment(argv, "OMP_WAIT_POLICY", "passive");
}

} // namespace scrivlet
