// Lets a test act on a thread only once it is blocked in a system call, so
// that a signal meant to interrupt that call cannot arrive before it.
#pragma once

#include <sys/types.h>

#include <initializer_list>

namespace teinvox::testing {

// The calling thread's id, for wait_in_syscall from another thread.
pid_t current_tid();

// Waits until thread `tid` of this process is inside one of `calls` (system
// call numbers, as /proc shows them); false if it is not within timeout_ms.
// Without /proc it only waits a little and says true.
bool wait_in_syscall(pid_t tid, std::initializer_list<long> calls, int timeout_ms = 10000);

}  // namespace teinvox::testing
