// Switches of the spectrum library for its tests only. The programs never
// set them, and the header is not installed: a user of the library sees
// only its interface.
#pragma once

#include <thread>

struct Worker;

// Starts worker(w) in a new thread held by *handle. 0 on success; non-zero
// when the thread could not be started (the platform refused or the
// thread library threw).
using WorkerStartFunc = int (*)(std::thread* handle, Worker* w);

// The default start function: a std::thread running worker(w).
int vsp_startworker(std::thread* handle, Worker* w);

// The start function that vsp_genpsp uses, vsp_startworker unless replaced.
// Tests replace it to make a start fail; it must not be changed while a
// generation runs.
extern WorkerStartFunc vsp_workerstart;
