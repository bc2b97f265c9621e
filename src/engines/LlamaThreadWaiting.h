#pragma once

namespace scrivlet {

// llama.cpp decodes on a team of OpenMP threads that meet at every step of a decode, and by
// default a thread that arrives first spins until the slowest one is there. On a busy computer
// the spinning takes the processor time the slowest thread waits for, and a fix takes many times
// as long. This asks them to sleep while they wait (OMP_WAIT_POLICY=passive), which changes how
// they wait, never what they compute. OpenMP reads it from the environment as the program starts,
// so a program that has not been given a policy starts again with it: call first thing in main().
void letLlamaThreadsSleepWhileWaiting(char** argv);

} // namespace scrivlet
