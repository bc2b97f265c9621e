#pragma once

namespace scrivlet {

// Some runtimes read their settings from the environment once, as the program starts and before
// main() runs (OpenMP reads how its threads wait). A program gives itself such a setting by
// starting again.
//
// When `name` is not in the environment, starts this program again in place (the same process,
// program file and arguments) with `name`=`value` added. In the program started again it removes
// `name` once more, so that programs started from here do not inherit it, and returns. It returns
// at once when the environment names `name` already (that choice stands), and when the start
// fails (the program runs on as it is). Call first thing in main(), before any thread starts.
void restartOnceWithEnvironment(char** argv, const char* name, const char* value);

} // namespace scrivlet
