#pragma once

namespace scrivlet {

// How long llama.cpp's threads spin before they sleep, in OpenMP's GOMP_SPINCOUNT turns (some tens
// of microseconds). Chosen from bench/bench_local_against_server.cpp's quiet, half-busy and busy
// runs on two model sizes: with fewer turns a quiet computer often waits for sleeping threads to
// wake; with more, a half-busy one spins away the time a late thread needs; sleeping at once
// (OMP_WAIT_POLICY=passive) is slow both on a quiet computer and on a fully busy one, where a
// thread that sleeps loses its processor for a whole time slice.
inline constexpr const char* llamaThreadSpinCount = "1000";

// llama.cpp decodes on a team of OpenMP threads that meet at every step of a decode (hundreds of
// times a token). By default a thread that arrives first spins for some 300 000 turns (many
// milliseconds) before it sleeps: on a quiet computer that keeps a reply fast, but when other
// programs take some of the processors, the spinning takes the processor time the late thread
// waits for, and a fix takes a minute instead of a second. This bounds the spinning to
// `llamaThreadSpinCount` turns, long enough for the threads of a step to meet on a quiet computer
// and short enough that a waiting thread soon gives its processor up. It changes how the threads
// wait, never what they compute.
//
// OpenMP reads it from the environment once, as its library loads before main(), so the program
// starts again in place with it (and takes it out again for the programs it starts), unless the
// user has chosen how OpenMP threads wait (OMP_WAIT_POLICY or GOMP_SPINCOUNT). Call first thing in
// main().
void limitLlamaThreadSpinning(char** argv);

} // namespace scrivlet
