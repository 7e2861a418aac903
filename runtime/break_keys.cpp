// The break and pause keys: the key watcher records events, the poll at the
// start of every statement takes them.
#include "runtime/break_keys.h"

#include "runtime/keys.h"
#include "runtime/run_state.h"

namespace teinvox {
namespace {

constexpr int kPauseWaitMs = 100;
constexpr int kPausePollMs = 50;

void record(BreakState& s, BreakEvent e) {
  s.events.push_back(e);
  s.event_waiting.store(true);
}

bool is_insert(const Key& k) {
  return k.special == Key::Special::kNone && k.scan == scan::kIns && (k.ch == 0 || k.ch == 0xE0);
}

// SIGINT requests become break keys, in the order of the watcher's view;
// SIGTERM / SIGHUP end the run (or are noted while it is finishing).
void take_signals(Runtime& rt) {
  BreakState& b = rt.brk;
  for (int n = b.break_signals.exchange(0); n > 0; --n) record_break_key(b);
  if (int sig = b.terminate_signal.exchange(0)) end_by_signal(rt, sig);
}

// While paused: let keys arrive so that the watcher sees them. Keys queued
// before the pause make wait_for_input return at once, so then sleep instead.
void wait_while_paused(Runtime& rt) {
  if (rt.host.streams) rt.host.streams->flush_stdout();  // held with what was written
  Keyboard* kb = rt.host.keyboard;
  if (!kb || !kb->present()) {
    rt.host.process->sleep_ms(kPauseWaitMs);
    return;
  }
  if (kb->key_waiting()) {
    rt.host.process->sleep_ms(kPausePollMs);
  } else {
    kb->wait_for_input(kPauseWaitMs);
  }
  kb->key_waiting();
}

// Steps 2 and 3: take the events, hold while paused, then the break.
void take_events(Runtime& rt) {
  BreakState& b = rt.brk;
  if (rt.phase == RunPhase::kFinishing) {
    // Only a terminating signal still counts; a break or pause now would
    // restart or hold the finish.
    take_signals(rt);
    b.break_signals.store(0);
    b.events.clear();
    b.watcher_paused = b.paused = false;
    return;
  }
  // Keys that arrived while no one read (the terminal may flag them) reach
  // the watcher now.
  if (rt.host.keyboard && rt.host.keyboard->present()) {
    rt.host.keyboard->key_waiting();
    b.event_waiting.store(false);
  }
  bool refreshed = false;
  for (;;) {
    take_signals(rt);
    std::size_t i = 0;
    for (; i < b.events.size() && !b.break_pending; ++i) {
      switch (b.events[i]) {
        case BreakEvent::kPause:
          b.paused = !b.paused;
          break;
        case BreakEvent::kPrinterEcho:
          b.printer_echo = !b.printer_echo;
          break;
        case BreakEvent::kBreak:
          b.break_pending = true;
          b.paused = false;
          b.watcher_paused = false;
          break;
      }
    }
    b.events.erase(b.events.begin(), b.events.begin() + static_cast<std::ptrdiff_t>(i));
    if (b.break_pending || !b.paused) break;
    if (!refreshed) {
      // What the statements wrote so far is shown while the run is held.
      refresh_console(rt);
      refreshed = true;
    }
    wait_while_paused(rt);
    b.event_waiting.store(false);
  }
  if (b.break_pending) {
    b.break_pending = false;
    b.events.clear();
    perform_break(rt);
  }
}

}  // namespace

void record_break_key(BreakState& s) {
  // A break while paused only ends the pause.
  if (s.watcher_paused) {
    s.watcher_paused = false;
    record(s, BreakEvent::kPause);
  } else {
    record(s, BreakEvent::kBreak);
  }
}

bool BreakWatcher::on_key(const Key& key) {
  BreakState& s = state_;
  using S = Key::Special;
  if (s.watcher_paused) {
    switch (key.special) {
      case S::kCtrlBreak:
        if (!key.alt) {
          record_break_key(s);
          return false;
        }
        break;
      case S::kCtrlNumLock:
        if (!key.alt) return false;  // already paused
        break;
      case S::kModifierOnly:
        return !key.alt;  // Ctrl and Shift pass on, Alt is discarded
      case S::kLockKey:
        return false;
      default:
        if (is_insert(key)) return false;
        break;
    }
    // Any other key ends the pause and is discarded.
    s.watcher_paused = false;
    record(s, BreakEvent::kPause);
    return false;
  }
  switch (key.special) {
    case S::kCtrlBreak:
      if (key.alt) return true;
      record_break_key(s);
      return false;
    case S::kCtrlNumLock:
      if (key.alt) return true;
      s.watcher_paused = true;
      record(s, BreakEvent::kPause);
      return false;
    case S::kCtrlPrtSc:
      record(s, BreakEvent::kPrinterEcho);
      return true;
    default:
      return true;
  }
}

void take_statement_events(Runtime& rt) {
  if (!rt.brk.event_waiting.exchange(false) && !rt.brk.paused) return;
  if (!rt.module.statement_break_check) {
    // The module does not poll at its statements: leave the events for the
    // line editor's key wait.
    rt.brk.event_waiting.store(true);
    return;
  }
  take_events(rt);
}

void poll_break(Runtime& rt) {
  if (!rt.brk.event_waiting.exchange(false) && !rt.brk.paused) return;
  take_events(rt);
}

bool printer_echo(const Runtime& rt) { return rt.brk.printer_echo; }

void install_break_keys(Runtime& rt) {
  if (rt.host.keyboard) rt.host.keyboard->set_watcher(&rt.brk.watcher);
}

void remove_break_keys(Runtime& rt) {
  if (rt.host.keyboard) rt.host.keyboard->set_watcher(nullptr);
}

}  // namespace teinvox
