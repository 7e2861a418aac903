// The one failure path and the ways out of a run: raise_error, the report,
// the finish with its key wait, the break, the orderly end and start-up.
#include "runtime/run_state.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "runtime/texts.h"

namespace teinvox {
namespace {

// Raised instead of a report while the console start-up hooks run.
struct ConsoleStartupFailure : std::exception {};

// A failure while the files are closed starts the finish again; the file
// services release the failing channel so this ends, but never loop for ever.
constexpr int kMaxFinishes = 8;

void run_hooks(const std::vector<Hook>& hooks) {
  // By index: a hook may register another one.
  for (std::size_t i = 0; i < hooks.size(); ++i)
    if (hooks[i]) hooks[i]();
}

bool stdout_through_console(const Runtime& rt) {
  return !rt.stdout_redirected && static_cast<bool>(rt.console_text);
}

void refresh(Runtime& rt) {
  if (rt.refresh) rt.refresh();
}

std::string hex4(std::uint16_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[i] = kDigits[v & 0xF];
  return s;
}

// The line of the pair with the highest place below the offset (the higher
// line of two pairs at that place); none when every pair lies at or above it.
std::optional<std::uint16_t> line_before(const ModuleDescriptor& module, std::uint16_t offset) {
  std::optional<LinePair> kept;
  for (const LinePair& p : module.lines) {
    if (p.place >= offset) continue;
    if (!kept || p.place > kept->place || (p.place == kept->place && p.line > kept->line)) kept = p;
  }
  if (!kept) return std::nullopt;
  return kept->line;
}

[[noreturn]] void refuse(Runtime& rt, std::uint16_t code) {
  rt.phase = RunPhase::kFinishing;
  rt.error_code = code;
  report_error(rt, code, 0);
  finish_run(rt);
}

}  // namespace

void write_stdout_text(Runtime& rt, std::string_view text) {
  if (stdout_through_console(rt))
    rt.console_text(text);
  else if (rt.host.streams)
    rt.host.streams->write_stdout(text);
}

void write_stdout_line_end(Runtime& rt) {
  // On the console the line-end hooks move the model's cursor; the stream
  // gets the bytes only when it is not the console.
  if (!stdout_through_console(rt) && rt.host.streams) rt.host.streams->write_stdout("\r\n");
  run_hooks(rt.hooks.line_end);
}

void raise_error(Runtime& rt, std::uint16_t code) {
  if (rt.conversion_hook) {
    rt.conversion_hook = false;
    throw ConversionFailure{code};
  }
  if (rt.in_console_startup) throw ConsoleStartupFailure{};
  const std::uint16_t offset = static_cast<std::uint16_t>(rt.place + kCallSize);
  // From here a break no longer counts: the report is not cut short by one.
  rt.phase = RunPhase::kFinishing;
  rt.error_code = code;
  run_hooks(rt.hooks.statement_abandon);
  report_error(rt, code, offset);
  finish_run(rt);
}

void report_error(Runtime& rt, std::uint16_t code, std::uint16_t offset) {
  write_stdout_line_end(rt);
  write_stdout_text(rt, message_text(code));
  if (code < kFirstRefusal) {
    write_stdout_text(rt, message_text(0x8008));  // " dans "
    if (!rt.module.lines.empty()) {
      write_stdout_text(rt, message_text(0x800A));  // "ligne "
      if (auto line = line_before(rt.module, offset)) {
        write_stdout_text(rt, std::to_string(*line));
        write_stdout_text(rt, message_text(0x8009));  // " de "
      } else {
        write_stdout_text(rt, texts::kNoLineNumber);
      }
    }
    write_stdout_text(rt, message_text(0x800B));  // "module "
    write_stdout_text(rt, std::string_view(rt.module.name, sizeof rt.module.name));
    write_stdout_text(rt, message_text(0x800C));  // " à l'adresse "
    write_stdout_text(rt, hex4(kCodeSegment) + ":" + hex4(offset));
  }
  write_stdout_line_end(rt);
  refresh(rt);
}

int exit_code_of(const Runtime& rt) {
  if (rt.end_signal != 0) return 128 + rt.end_signal;
  const std::uint16_t code = rt.error_code;
  if (code == 0) return 0;
  // A break stopped the run before its file was written: not a success.
  if (code == kBreakCode) return kBreakExitCode;
  if (code <= 255) return code;
  return 255;
}

void finish_run(Runtime& rt) {
  rt.phase = RunPhase::kFinishing;
  if (++rt.finishes <= kMaxFinishes) run_hooks(rt.hooks.end_of_run);
  refresh(rt);
  if (rt.error_code < kFirstRefusal) {
    if (rt.error_code != 0 && rt.end_signal == 0) wait_key_before_exit(rt);
    run_hooks(rt.hooks.console_give_back);
  }
  rt.host.process->exit(exit_code_of(rt));
  std::abort();  // Process::exit does not return
}

void wait_key_before_exit(Runtime& rt) {
  if (rt.stdin_redirected || rt.stdout_redirected) return;
  Keyboard* kb = rt.host.keyboard;
  if (!kb || !kb->present()) return;
  write_stdout_line_end(rt);
  write_stdout_text(rt, message_text(kKeyWaitText));
  refresh(rt);
  if (rt.host.process) rt.host.process->sleep_ms(kKeyWaitPauseMs);
  kb->discard_typeahead();
  for (;;) {
    if (int sig = rt.brk.terminate_signal.exchange(0)) {
      end_by_signal(rt, sig);  // finishing: only notes it
      if (sig != SIGHUP) {
        write_stdout_line_end(rt);  // the shell's prompt on a row of its own
        refresh(rt);
      }
      return;
    }
    if (!kb->present()) return;
    // Any key that reaches the keyboard ends the wait (Ctrl+Print Screen
    // among them); Shift, Ctrl, Alt or a lock key alone give no key code.
    bool taken = false;
    while (kb->key_waiting()) {
      std::optional<Key> k = kb->take_key();
      if (!k) break;
      if (k->special != Key::Special::kModifierOnly && k->special != Key::Special::kLockKey) {
        taken = true;
        break;
      }
    }
    if (taken) break;
    kb->wait_for_input(-1);
  }
  write_stdout_line_end(rt);
  refresh(rt);
}

void end_program(Runtime& rt) {
  rt.error_code = 0;
  finish_run(rt);
}

void perform_break(Runtime& rt) {
  if (rt.host.keyboard) rt.host.keyboard->discard_typeahead();
  rt.phase = RunPhase::kFinishing;
  rt.error_code = kBreakCode;
  write_stdout_text(rt, message_text(kBreakCode));
  refresh(rt);
  finish_run(rt);
}

void end_by_signal(Runtime& rt, int signo) {
  const bool hang_up = signo == SIGHUP;
  if (hang_up && rt.end_signal != SIGHUP && rt.host.display) rt.host.display->terminal_gone();
  if (rt.phase == RunPhase::kFinishing) {
    if (rt.end_signal == 0) rt.end_signal = signo;
    return;
  }
  rt.phase = RunPhase::kFinishing;
  rt.end_signal = signo;
  rt.error_code = kBreakCode;
  if (!hang_up && rt.host.keyboard) rt.host.keyboard->discard_typeahead();
  // "*Rupture*" as for the break, unless it would go to a terminal that has gone.
  if (!(hang_up && !rt.stdout_redirected)) {
    write_stdout_text(rt, message_text(kBreakCode));
    // With no key wait to follow, end the row on the terminal, so that the
    // shell's prompt starts on a row of its own.
    if (!rt.stdout_redirected) write_stdout_line_end(rt);
    refresh(rt);
  }
  finish_run(rt);
}

void lowest_layer_fault(Runtime& rt, LowestLayerFault fault) {
  const bool r6002 = fault == LowestLayerFault::kR6002;
  std::string out = "\r\n";
  out += texts::kFaultLead;
  out += r6002 ? texts::kR6002Code : texts::kR6003Code;
  out += "\r\n";
  out += r6002 ? texts::kR6002Text : texts::kR6003Text;
  out += "\r\n";
  if (rt.host.streams) rt.host.streams->write_stdout(out);
  rt.host.process->exit(255);
  std::abort();
}

std::uint16_t device_failure_error(DeviceFailure failure, bool on_disk) {
  switch (failure) {
    case DeviceFailure::kSharing:
    case DeviceFailure::kWriteProtected:
      return 70;
    case DeviceFailure::kNoUnit:
      return 68;
    case DeviceFailure::kOutOfPaper:
      return 27;
    case DeviceFailure::kWriteFault:
      return 25;
    case DeviceFailure::kNotReady:
      return on_disk ? 71 : 24;
    case DeviceFailure::kMediumUnknown:
      if (on_disk) return 72;
      break;
    case DeviceFailure::kOther:
      break;
  }
  return 57;
}

void start_program(Runtime& rt) {
  rt.phase = RunPhase::kStarting;
  rt.error_code = 0;
  rt.finishes = 0;
  // The operating system's version check has no counterpart here: it passes.

  // NO87: its text, after leading blanks, is shown once the console is up
  // (so that it goes through the screen model).
  std::optional<std::string> no87 = rt.host.process->getenv("NO87");
  if (no87) no87->erase(0, no87->find_first_not_of(' '));

  // The console flags, found before the console services start so that they
  // can read them.
  rt.stdin_redirected = !rt.host.streams->stdin_is_console();
  rt.stdout_redirected = !rt.host.streams->stdout_is_console();

  // A console start-up hook that refuses (raise_error, e.g. a terminal too
  // small) leaves its screen model sound, so the refusal is shown through it;
  // any other failure leaves the model untrusted.
  bool console_refused = false;
  bool console_failed = false;
  rt.in_console_startup = true;
  try {
    run_hooks(rt.hooks.console_startup);
  } catch (const ConsoleStartupFailure&) {
    console_refused = true;
  } catch (const std::exception&) {
    console_failed = true;
  }
  rt.in_console_startup = false;
  if (console_failed) {
    // The screen model is not to be trusted: the refusal goes straight out.
    rt.console_text = nullptr;
    rt.refresh = nullptr;
  }
  if (no87) {
    write_stdout_text(rt, *no87);
    write_stdout_line_end(rt);
    refresh(rt);
  }
  if (console_failed || console_refused) refuse(rt, 0x9801);

  run_hooks(rt.hooks.break_startup);
  rt.phase = RunPhase::kRunning;
}

}  // namespace teinvox
