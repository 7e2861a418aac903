// The break and pause keys: the watcher's flags and the statement poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace teinvox {

struct Runtime;

enum class BreakEvent : std::uint8_t { kBreak, kPause, kPrinterEcho };

// Flags of the run. The atomics may be set from signal handlers (they are
// lock-free); the rest is touched only by the one thread.
struct BreakState {
  std::atomic<bool> event_waiting{false};
  std::atomic<int> break_signals{0};     // Ctrl+Break requests from SIGINT
  std::atomic<int> terminate_signal{0};  // SIGTERM / SIGHUP number, 0 if none
  std::vector<BreakEvent> events;        // recorded by the key watcher, in order
  bool break_pending = false;
  bool paused = false;
  bool printer_echo = false;
};

// Start of every statement of the program's own code; `place` identifies the
// statement for the error report. Does not return when it finds the break.
void begin_statement(Runtime& rt, std::uint16_t place);
// Steps 1 to 3 of begin_statement, for the line editor's key wait.
void poll_break(Runtime& rt);
bool printer_echo(const Runtime& rt);

}  // namespace teinvox
