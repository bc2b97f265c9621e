#pragma once

#include <initializer_list>

namespace scrivlet {

// Some runtimes read their settings from the environment once, as their library loads and before
// main() runs (OpenMP reads how its threads wait). A program gives itself such a setting by
// starting again.
//
// Unless one of `userChoices` is in the environment (the user's setting stands), starts this
// program again in place (the same process, program file and arguments) with `name`=`value`
// added. In the program started again it removes `name` once more, so that programs started from
// here do not inherit it, and returns; the process keeps its program file's name throughout. When the start fails the
// program runs on as it is. Call first thing in main(), before any thread starts.
void restartOnceWithEnvironment(
    char** argv, const char* name, const char* value, std::initializer_list<const char*> userChoices);

} // namespace scrivlet
