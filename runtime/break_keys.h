// The break and pause keys: the watcher's flags and the statement poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/host.h"

namespace teinvox {

struct Runtime;
struct BreakState;

enum class BreakEvent : std::uint8_t { kBreak, kPause, kPrinterEcho };

// Sees every key stroke before it is queued: records the break, the start
// and end of a pause and the printer-echo switch, and discards the keys that
// must not reach the program.
class BreakWatcher : public KeyWatcher {
 public:
  explicit BreakWatcher(BreakState& state) : state_(state) {}
  bool on_key(const Key& key) override;

 private:
  BreakState& state_;
};

// Flags of the run. The atomics may be set from signal handlers (they are
// lock-free); the rest is touched only by the one thread.
struct BreakState {
  std::atomic<bool> event_waiting{false};
  std::atomic<int> break_signals{0};     // Ctrl+Break requests from SIGINT
  std::atomic<int> terminate_signal{0};  // ending signal's number (SIGTERM...), 0 if none
  std::vector<BreakEvent> events;        // recorded by the key watcher, in order
  bool break_pending = false;
  bool paused = false;
  bool printer_echo = false;
  // The watcher's own view of the pause (ahead of `paused` until the poll
  // has taken the events).
  bool watcher_paused = false;
  BreakWatcher watcher{*this};

  static_assert(std::atomic<bool>::is_always_lock_free);
  static_assert(std::atomic<int>::is_always_lock_free);
};

// Start of every statement of the program's own code; `place` identifies the
// statement for the error report. Does not return when it finds the break.
// Defined with the Runtime (run_state.h): mostly a store and two tests.
inline void begin_statement(Runtime& rt, std::uint16_t place);
// The rest of begin_statement, once an event waits or the run is paused.
void take_statement_events(Runtime& rt);
// Steps 1 to 3 of begin_statement, for the line editor's key wait.
void poll_break(Runtime& rt);
bool printer_echo(const Runtime& rt);

// The host's interrupted calls poll the break (poll_break).
class BreakPoll final : public InterruptPoll {
 public:
  explicit BreakPoll(Runtime& rt) : rt_(rt) {}
  void poll_interrupted() override { poll_break(rt_); }

 private:
  Runtime& rt_;
};

// Records a Ctrl+Break as the watcher does for the key (SIGINT comes here):
// a break, or the end of the pause while paused.
void record_break_key(BreakState& state);

// The watcher on the keyboard: installed at the end of start-up, removed
// when the console is given back.
void install_break_keys(Runtime& rt);
void remove_break_keys(Runtime& rt);

}  // namespace teinvox
