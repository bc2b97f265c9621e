/*
 * Restarts the program with the spin count, naming both variables that express a user's choice.
 */
#include "engines/LlamaThreadWaiting.h"

#include "platform/ProgramRestart.h"

namespace scrivlet {

void limitLlamaThreadSpinning(char** argv)
{
    restartOnceWithEnvironment(argv, "GOMP_SPINCOUNT", llamaThreadSpinCount, {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"});
}

} // namespace scrivlet
