#include "support/thread_wait.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace teinvox::testing {

pid_t current_tid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool wait_in_syscall(pid_t tid, std::initializer_list<long> calls, int timeout_ms) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    std::ifstream in(path);
    if (!in.is_open()) {
      // No /proc view of the thread's calls on this host: give it time.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return true;
    }
    long nr = -1;
    // The first field is the call's number, or "running" outside a call.
    if (in >> nr) {
      for (long c : calls)
        if (c == nr) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace teinvox::testing
