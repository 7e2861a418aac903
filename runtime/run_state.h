// The run state, the services that take part in a run, and the one failure
// path and way out of a run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/break_keys.h"
#include "runtime/errors.h"
#include "runtime/host.h"

namespace teinvox {

// Thrown by raise_error: the failing statement is abandoned up to the run's
// boundary (run_to_end), which reports the error and finishes the run. Code
// that goes on after a failure (the console start-up) catches it itself.
struct RaisedError {
  ErrorCode code;
};

// Thrown once a run that ends early is finished (files closed, key wait,
// console given back): run_to_end returns its exit code.
struct RunEnded {
  int exit_code;
};

// The console services as the run-time uses them (implemented in
// console/): the screen model that the report, the break text and the
// key-wait prompt go through when standard output is the console, so that
// model and terminal agree.
class RunConsole {
 public:
  virtual ~RunConsole() = default;
  // Start-up: takes the screen. A refusal raises; the run then ends with
  // kInitialisation, shown through the console.
  virtual void start() = 0;
  // Text for standard output, written on the screen model.
  virtual void show_text(std::string_view text) = 0;
  // The line end after each CR LF for standard output, redirected or not.
  virtual void show_line_end() = 0;
  // Sends what changed on the screen model to the display (one write).
  virtual void refresh() = 0;
  // The end of the run: the console put back as found.
  virtual void give_back() = 0;
};

// The file services as the run-time uses them (implemented in files/).
class RunFiles {
 public:
  virtual ~RunFiles() = default;
  // A raised error abandons the statement: the screen is the output again.
  virtual void abandon_statement() = 0;
  // The end of the run: every open channel closed with its bytes (may raise).
  virtual void close_all() = 0;
};

// Stands in for a console refused at start-up: text for standard output
// goes to the terminal as it comes, outside any screen image, so that the
// refusal is shown whole and what the terminal showed stays.
class PlainConsole : public RunConsole {
 public:
  Display* display = nullptr;
  void start() override {}
  void show_text(std::string_view text) override { display->write_text(text); }
  void show_line_end() override { display->write_text("\r\n"); }
  void refresh() override {}
  void give_back() override {}
};

// The program module: its name and line table of (place, line) pairs.
struct LinePair {
  std::uint16_t place;
  std::uint16_t line;
};
struct ModuleDescriptor {
  char name[8] = {'T', 'E', 'I', 'N', 'V', 'O', 'X', ' '};
  std::vector<LinePair> lines;
  bool statement_break_check = true;
};

enum class RunPhase : std::uint8_t { kStarting, kRunning, kFinishing };

// Takes a failure's report instead of the console: a run without the
// dialogue (from the command line) tells it in a line of its own.
class FailureReporter {
 public:
  virtual ~FailureReporter() = default;
  virtual void report(ErrorCode code) = 0;
};

struct Runtime {
  Host host;
  // The services that take part in the run; none: text goes straight to
  // standard output, nothing is closed.
  RunConsole* console = nullptr;
  RunFiles* files = nullptr;
  // The console once the real one is refused at start-up.
  PlainConsole refused_console;
  ModuleDescriptor module;
  BreakState brk;

  ErrorCode error_code = ErrorCode::kNone;
  bool stdin_redirected = false;  // standard input is not the console
  bool stdout_redirected = false;  // standard output is not the console
  // Both streams are a terminal in its own line mode, which shows the typed
  // answer and its line end itself.
  bool answers_echoed = false;
  RunPhase phase = RunPhase::kStarting;

  // Place of the statement running (set by begin_statement); a failure's
  // offset is just after its call, a fixed distance behind this place.
  std::uint16_t place = 0;

  // The signal's number (SIGTERM, SIGHUP, ...) once the run is being ended
  // by one (exit code 128 + it, no key wait), else 0.
  int end_signal = 0;
  // A hang-up signal found the terminal gone: nothing more is written to it.
  bool terminal_lost = false;
  // Finishes begun so far: a failure while the files are closed starts the
  // finish again; past a few the files are no longer closed.
  int finishes = 0;
  // When set, report_error hands the failure to it and writes nothing.
  FailureReporter* failure_reporter = nullptr;
};

// Segment shown in every report.
inline constexpr std::uint16_t kCodeSegment = 0x0F3A;
// Distance from a statement's place to the failure place just after its call.
inline constexpr std::uint16_t kCallSize = 5;

void start_program(Runtime& rt);
// Abandons the statement: throws RaisedError.
[[noreturn]] void raise_error(Runtime& rt, ErrorCode code);
// What follows a raised error: the statement abandoned, the report, the
// finish.
[[noreturn]] void end_with_error(Runtime& rt, ErrorCode code);
[[noreturn]] void end_program(Runtime& rt);
// The normal end as end_program does it, returning the exit code instead of
// throwing it to run_to_end.
int program_end(Runtime& rt);
[[noreturn]] void perform_break(Runtime& rt);
[[noreturn]] void finish_run(Runtime& rt);
void report_error(Runtime& rt, ErrorCode code, std::uint16_t offset);
void wait_key_before_exit(Runtime& rt);

// The one way out of a run: runs `body`, then the normal end (program_end,
// no throw); an error raised on the way (also while the finish closes the
// files) is reported and the finish starts again. Returns the exit code.
template <class Body>
int run_to_end(Runtime& rt, Body&& body) {
  bool failed = false;
  ErrorCode failure = ErrorCode::kNone;
  for (;;) {
    try {
      if (failed) end_with_error(rt, failure);
      body();
      return program_end(rt);
    } catch (const RaisedError& e) {
      failed = true;
      failure = e.code;
    } catch (const RunEnded& e) {
      return e.exit_code;
    }
  }
}

// Device-level failures reported by the host during a file operation.
enum class DeviceFailure : std::uint8_t {
  kSharing,
  kWriteProtected,
  kNoUnit,
  kOutOfPaper,
  kWriteFault,
  kNotReady,
  kMediumUnknown,
  kOther,
};
ErrorCode device_failure_error(DeviceFailure failure, bool on_disk);

// Writing to standard output the way the report does: through the screen
// model when it is the console, else the bytes unchanged.
void write_stdout_text(Runtime& rt, std::string_view text);
void write_stdout_line_end(Runtime& rt);  // CR LF, then the console's line end
// The console's refresh, when there is a console.
void refresh_console(Runtime& rt);

// The exit code after the break, as a shell gives a process ended by SIGINT.
inline constexpr int kBreakExitCode = 130;

// The process's exit code for the run's current state: 0 after end_program,
// 130 after the break, the error's number after a numbered error, 255 after an
// internal failure or a refusal, 128 + the signal after SIGTERM, SIGHUP or
// another signal that ends the run.
int exit_code_of(const Runtime& rt);
// The exit code after an internal failure, a refusal or a lowest-layer fault.
inline constexpr int kExitInternal = 255;
// A run ended by a signal exits with this plus the signal's number.
inline constexpr int kExitSignalBase = 128;
// The hang-up signal's number (SIGHUP), which the end tells from the others.
inline constexpr int kSignalHangUp = 1;

// Ends the run for SIGTERM or SIGHUP: like the break (files closed, console
// given back) but without the key wait; after SIGHUP nothing more reaches
// the terminal. While the run is already finishing it only notes the signal.
void end_by_signal(Runtime& rt, int signo);

// Faults of the lowest layer, before the arithmetic traps exist: written
// straight to standard output, exit code 255, no key wait.
enum class LowestLayerFault : std::uint8_t { kR6002, kR6003 };
[[noreturn]] void lowest_layer_fault(Runtime& rt, LowestLayerFault fault);

// The pause before the key wait, in milliseconds.
inline constexpr int kKeyWaitPauseMs = 50;

inline void begin_statement(Runtime& rt, std::uint16_t place) {
  rt.place = place;
  if (rt.brk.event_waiting.load() || rt.brk.paused) take_statement_events(rt);
}

}  // namespace teinvox
