#include "app/programs.h"

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "console/run_services.h"
#include "host/posix_terminal.h"
#include "host/terminfo.h"
#include "files/channel.h"
#include "palette/xterm_colour.h"
#include "host/host_file.h"
#include "host/posix_files.h"
#include "runtime/break_keys.h"
#include "runtime/cp850.h"
#include "host/posix_host.h"
#include "host/posix_printer.h"
#include "runtime/run_state.h"
#include "wizard/dialogue.h"

namespace teinvox {
namespace {

// Standard streams taken as redirected whatever they are: a run from the
// command line never treats standard output as the screen.
class CommandStreams : public PosixStreams {
 public:
  bool stdin_is_console() const override { return false; }
  bool stdout_is_console() const override { return false; }
};

// A failure of `new`: its message on standard error instead of the report;
// none when standard output's reader went away, as for any filter.
class StderrReporter : public FailureReporter {
 public:
  StderrReporter(const TerminalCharset* charset, const PosixStreams& streams)
      : charset_(charset), streams_(streams) {}
  void report(ErrorCode code) override {
    if (code == ErrorCode::kDeviceIo && streams_.write_error() == EPIPE) return;
    tell_stderr(cp850::name_to_utf8(message_text(code)), charset_);
  }

 private:
  const TerminalCharset* charset_;
  const PosixStreams& streams_;
};

// The exit code of a run whose reader went away: the signal's, as if the
// write had been killed by it.
constexpr int kExitReaderGone = 128 + SIGPIPE;

// After a refusal for the terminal's size, once the terminal is back.
void tell_if_too_small(const Runtime& rt, const PosixTerminal& terminal, const TerminalCharset* charset) {
  if (rt.error_code != ErrorCode::kInitialisation || !terminal.present()) return;
  const auto [rows, cols] = terminal.size();
  if (cols >= kScreenCols && rows >= kWindowBottom) return;
  tell_stderr("the terminal has " + std::to_string(cols) + "\u00D7" + std::to_string(rows) +
              " cells; it needs at least 80\u00D724",
              charset);
}

}  // namespace

void tell_stderr(std::string_view line, const TerminalCharset* charset) {
  std::string out = "teinvox: ";
  out += charset ? charset->from_utf8(line) : std::string(line);
  out += '\n';
  write_all(kStderrFd, out);
}

int run_wizard_program(TerminalCharset* charset, bool preview) {
  // Declared in the order they are needed; destroyed the other way round:
  // standard output's last bytes go out, then the terminal is given back,
  // then the signals are put back, while the run they report to still exists.
  Runtime rt;
  SignalHandling signals(rt.brk);
  PosixProcess process;
  PosixStreams streams;
  // The terminal's entry, looked up only when a terminal is there to be
  // spoken to. One that cannot hold a screen (TERM=dumb) is spoken to line
  // by line, as redirected streams are, and answers are typed in its own
  // line mode.
  const bool on_terminal = streams.stdin_is_console() || streams.stdout_is_console();
  const TerminalSequences sequences = on_terminal ? terminal_sequences_from_environment() : TerminalSequences{};
  if (!sequences.addressable) streams.use_terminal_as_lines(charset);
  // With neither stream a terminal nothing of the run is shown: the terminal
  // is not taken (its screen and modes stay as they are; Ctrl-C is still the
  // break, through SIGINT).
  std::unique_ptr<PosixTerminal> terminal =
      streams.stdin_is_console() || streams.stdout_is_console()
          ? open_posix_terminal(streams.stdout_is_console(), streams.stdin_is_console(), &sequences)
          : std::make_unique<PosixTerminal>();
  terminal->set_charset(charset);

  DevicePrinter printer;
  rt.host = Host{terminal.get(), terminal.get(), &streams, &process, &printer};
  BreakPoll break_poll(rt);
  streams.interrupt_poll = &break_poll;
  // What the terminal gathers goes out before the process blocks elsewhere.
  streams.before_blocking = terminal.get();
  process.before_blocking = terminal.get();
  terminal->set_input_signal_flag(&rt.brk.event_waiting);
  describe_wizard_module(rt);

  PosixFiles host_files;
  // A signal can end a run whose device stopped taking bytes.
  host_files.interrupt_poll = &break_poll;
  RunServices services(rt, host_files);
  // 24-bit colour where COLORTERM says the terminal has it; else the panel
  // needs the 256 colours of the terminal's entry.
  const std::optional<std::string> colorterm = process.getenv("COLORTERM");
  const bool truecolour = colorterm && colorterm_is_24bit(*colorterm);
  if (preview && terminal->present() && (truecolour || sequences.colours >= 256)) {
    terminal->enable_palette_panel(truecolour);
    services.con.palette_display = terminal.get();
  }

  const int code = run_to_end(rt, [&] {
    start_program(rt);
    run_wizard(services.con, services.fs);
  });
  streams.flush_stdout();
  terminal->give_back();
  tell_if_too_small(rt, *terminal, charset);
  return code;
}

int run_new_command(const CommandLine& command, const TerminalCharset* charset) {
  // A file over the size limit is an error of the write (reported, the file
  // keeps what was written), not a kill.
  FileSizeSignalIgnored file_size_signal;
  // A reader of standard output that went away is seen as EPIPE, whatever
  // the disposition of SIGPIPE the process was started with.
  const SignalIgnored pipe_signal(SIGPIPE);
  int code = 0;
  {
    Runtime rt;
    PosixProcess process;
    CommandStreams streams;
    // No terminal, no keyboard, no printer: nothing is drawn or awaited.
    rt.host = Host{nullptr, nullptr, &streams, &process, nullptr};
    StderrReporter reporter(charset, streams);
    rt.failure_reporter = &reporter;
    describe_wizard_module(rt);

    PosixFiles host_files;
    RunServices services(rt, host_files);

    std::vector<std::int16_t> list(command.colours.size() + 1, 0);
    for (std::size_t k = 0; k < command.colours.size(); ++k) list[k + 1] = command.colours[k];
    code = run_to_end(rt, [&] {
      // Started as the dialogue is with both streams redirected, without the
      // console's start-up (no terminal) and the break keys (no dialogue).
      rt.stdin_redirected = true;
      rt.stdout_redirected = true;
      rt.phase = RunPhase::kRunning;
      write_palette_file(services.con, services.fs, source_file_name(command.output),
                         static_cast<std::int16_t>(command.colours.size()), list);
    });
    // What the screen device gathered for standard output goes out now: a
    // refusal of it is the device error that CONS: raises, not a success.
    streams.flush_stdout();
    if (streams.write_error() == EPIPE) {
      code = kExitReaderGone;
    } else if (streams.write_failed() && code == 0) {
      reporter.report(ErrorCode::kDeviceIo);
      code = number(ErrorCode::kDeviceIo);
    }
  }
  return code;
}

}  // namespace teinvox
