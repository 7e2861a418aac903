// The one failure path and the ways out of a run: raise_error, the report,
// the finish with its key wait, the break, the orderly end and start-up.
#include "runtime/run_state.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>


namespace teinvox {
namespace {

// A failure while the files are closed starts the finish again; the file
// services release the failing channel so this ends, but never loop for ever.
constexpr int kMaxFinishes = 8;

bool stdout_through_console(const Runtime& rt) { return !rt.stdout_redirected && rt.console != nullptr; }

void refresh(Runtime& rt) { refresh_console(rt); }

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

[[noreturn]] void refuse(Runtime& rt, ErrorCode code) {
  rt.phase = RunPhase::kFinishing;
  rt.error_code = code;
  report_error(rt, code, 0);
  finish_run(rt);
}

}  // namespace

void refresh_console(Runtime& rt) {
  if (rt.console) rt.console->refresh();
}

void write_stdout_text(Runtime& rt, std::string_view text) {
  if (stdout_through_console(rt))
    rt.console->show_text(text);
  else if (rt.host.streams)
    rt.host.streams->write_stdout(text);
}

void write_stdout_line_end(Runtime& rt) {
  // On the console its line end moves the model's cursor; the stream gets
  // the bytes only when it is not the console.
  if (!stdout_through_console(rt) && rt.host.streams) rt.host.streams->write_stdout("\r\n");
  if (rt.console) rt.console->show_line_end();
}

void raise_error(Runtime&, ErrorCode code) { throw RaisedError{code}; }

void end_with_error(Runtime& rt, ErrorCode code) {
  const std::uint16_t offset = static_cast<std::uint16_t>(rt.place + kCallSize);
  // From here a break no longer counts: the report is not cut short by one.
  rt.phase = RunPhase::kFinishing;
  rt.error_code = code;
  if (rt.files) rt.files->abandon_statement();
  report_error(rt, code, offset);
  finish_run(rt);
}

void report_error(Runtime& rt, ErrorCode code, std::uint16_t offset) {
  if (rt.failure_reporter) {
    rt.failure_reporter->report(code);
    return;
  }
  write_stdout_line_end(rt);
  write_stdout_text(rt, message_text(code));
  if (!is_refusal(code)) {
    write_stdout_text(rt, message_text(TextId::kIn));
    if (!rt.module.lines.empty()) {
      write_stdout_text(rt, message_text(TextId::kLine));
      if (auto line = line_before(rt.module, offset)) {
        write_stdout_text(rt, std::to_string(*line));
        write_stdout_text(rt, message_text(TextId::kOf));
      } else {
        write_stdout_text(rt, texts::kNoLineNumber);
      }
    }
    write_stdout_text(rt, message_text(TextId::kModule));
    write_stdout_text(rt, std::string_view(rt.module.name, sizeof rt.module.name));
    write_stdout_text(rt, message_text(TextId::kAtAddress));
    write_stdout_text(rt, hex4(kCodeSegment) + ":" + hex4(offset));
  }
  write_stdout_line_end(rt);
  refresh(rt);
}

int exit_code_of(const Runtime& rt) {
  if (rt.end_signal != 0) return kExitSignalBase + rt.end_signal;
  const ErrorCode code = rt.error_code;
  if (code == ErrorCode::kNone) return 0;
  // A break stopped the run before its file was written: not a success.
  if (code == ErrorCode::kBreak) return kBreakExitCode;
  if (is_numbered(code)) return number(code);
  return kExitInternal;
}

// The finish without the throw: the normal end returns its exit code to the
// run's boundary this way.
static int finish(Runtime& rt) {
  rt.phase = RunPhase::kFinishing;
  if (++rt.finishes <= kMaxFinishes && rt.files) rt.files->close_all();
  refresh(rt);
  if (!is_refusal(rt.error_code)) {
    if (rt.error_code != ErrorCode::kNone && rt.end_signal == 0) wait_key_before_exit(rt);
    if (rt.console) rt.console->give_back();
    remove_break_keys(rt);
  }
  return exit_code_of(rt);
}

void finish_run(Runtime& rt) { throw RunEnded{finish(rt)}; }

void wait_key_before_exit(Runtime& rt) {
  if (rt.stdin_redirected || rt.stdout_redirected) return;
  Keyboard* kb = rt.host.keyboard;
  if (!kb || !kb->present()) return;
  write_stdout_line_end(rt);
  write_stdout_text(rt, message_text(TextId::kKeyWait));
  refresh(rt);
  if (rt.host.process) rt.host.process->sleep_ms(kKeyWaitPauseMs);
  kb->discard_typeahead();
  for (;;) {
    if (int sig = rt.brk.terminate_signal.exchange(0)) {
      end_by_signal(rt, sig);  // finishing: only notes it
      if (!rt.terminal_lost) {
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

int program_end(Runtime& rt) {
  rt.error_code = ErrorCode::kNone;
  return finish(rt);
}

void end_program(Runtime& rt) { throw RunEnded{program_end(rt)}; }

void perform_break(Runtime& rt) {
  if (rt.host.keyboard) rt.host.keyboard->discard_typeahead();
  rt.phase = RunPhase::kFinishing;
  rt.error_code = ErrorCode::kBreak;
  write_stdout_text(rt, message_text(TextId::kBreak));
  refresh(rt);
  finish_run(rt);
}

void end_by_signal(Runtime& rt, int signo) {
  // A hang-up with the terminal still there ends the run as SIGTERM does.
  if (signo == kSignalHangUp && !rt.terminal_lost)
    rt.terminal_lost = !rt.host.display || rt.host.display->terminal_gone();
  const bool hang_up = signo == kSignalHangUp && rt.terminal_lost;
  if (rt.phase == RunPhase::kFinishing) {
    if (rt.end_signal == 0) rt.end_signal = signo;
    return;
  }
  rt.phase = RunPhase::kFinishing;
  rt.end_signal = signo;
  rt.error_code = ErrorCode::kBreak;
  if (!hang_up && rt.host.keyboard) rt.host.keyboard->discard_typeahead();
  // "*Rupture*" as for the break, unless it would go to a terminal that has gone.
  if (!(hang_up && !rt.stdout_redirected)) {
    write_stdout_text(rt, message_text(TextId::kBreak));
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
  throw RunEnded{kExitInternal};
}

ErrorCode device_failure_error(DeviceFailure failure, bool on_disk) {
  switch (failure) {
    case DeviceFailure::kSharing:
    case DeviceFailure::kWriteProtected:
      return ErrorCode::kPermissionDenied;
    case DeviceFailure::kNoUnit:
      return ErrorCode::kDeviceUnavailable;
    case DeviceFailure::kOutOfPaper:
      return ErrorCode::kOutOfPaper;
    case DeviceFailure::kWriteFault:
      return ErrorCode::kDeviceFault;
    case DeviceFailure::kNotReady:
      return on_disk ? ErrorCode::kDiskNotReady : ErrorCode::kDeviceTimeout;
    case DeviceFailure::kMediumUnknown:
      if (on_disk) return ErrorCode::kDiskMedia;
      break;
    case DeviceFailure::kOther:
      break;
  }
  return ErrorCode::kDeviceIo;
}

void start_program(Runtime& rt) {
  rt.phase = RunPhase::kStarting;
  rt.error_code = ErrorCode::kNone;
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
  rt.answers_echoed = rt.stdin_redirected && rt.stdout_redirected && rt.host.streams->answers_echoed();

  // A console start-up that refuses (raise_error, e.g. a terminal too
  // small) or fails: the screen is not taken, and the refusal goes out as
  // plain text where the terminal's cursor stands, whole and without
  // clearing what the terminal shows. Either is the refusal kInitialisation,
  // whatever the console raised.
  bool console_refused = false;
  try {
    if (rt.console) rt.console->start();
  } catch (const RaisedError&) {
    console_refused = true;
  } catch (const std::exception&) {
    console_refused = true;
  }
  if (console_refused) {
    // The console does not run: on the terminal the text goes out as it
    // comes, outside any screen image; redirected it goes to the stream.
    Display* d = rt.host.display;
    rt.refused_console.display = d;
    rt.console = !rt.stdout_redirected && d && d->present() ? &rt.refused_console : nullptr;
  }
  if (no87) {
    write_stdout_text(rt, *no87);
    write_stdout_line_end(rt);
    refresh(rt);
  }
  if (console_refused) refuse(rt, ErrorCode::kInitialisation);

  install_break_keys(rt);
  rt.phase = RunPhase::kRunning;
}

}  // namespace teinvox
