// Interrupt flag: a process-wide abort state that a SIGINT handler sets and
// long computations poll.
//
// Invariants: the state is 0 at program start, -1 after an interrupt signal
// with the handler installed, or the value last given to sig_abort; the
// handler never clears it. It is a lock-free atomic int, so the signal
// handler may write it and any number of threads read it at the cost of a
// plain load.
#pragma once

#include <atomic>

namespace sigint_detail {
extern std::atomic<int> aborted;
static_assert(std::atomic<int>::is_always_lock_free, "the abort flag must be signal safe");
}  // namespace sigint_detail

// Installs the module's SIGINT handler, saving the previous action; returns
// the result of sigaction (0, or -1 on failure).
int sig_install();

// Reinstalls the action that sig_install replaced; returns sigaction's result.
int sig_remove();

// Sets the abort state (0 clears it).
inline void sig_abort(int state) { sigint_detail::aborted.store(state, std::memory_order_relaxed); }

// Returns the abort state; nonzero means the computation is to stop.
inline int sig_aborted() { return sigint_detail::aborted.load(std::memory_order_relaxed); }

// The handler: for SIGINT it sets the abort state to -1; other signal
// numbers change nothing.
void sighandler(int sig);
