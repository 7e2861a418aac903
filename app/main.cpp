// Process entry: builds the POSIX host, connects the console and file
// services to the run, and runs the wizard to its end. However the run ends, its exit code comes back here, and the objects
// of the host give the terminal and the streams back as they go out of scope.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "console/terminal/posix_terminal.h"
#include "files/channel.h"
#include "files/files.h"
#include "files/posix_files.h"
#include "preview/commands.h"
#include "runtime/break_keys.h"
#include "runtime/posix_host.h"
#include "runtime/posix_printer.h"
#include "runtime/run_state.h"
#include "wizard/dialogue.h"

using namespace teinvox;

namespace {

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// `teinvox COMMAND ARG...`: the palette commands, which never touch the
// terminal's modes. Options end at "--".
int run_command(int argc, char** argv) {
  std::vector<std::string_view> operands;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg.size() > 1 && arg.front() == '-') {
      return usage_error("unrecognized option '" + std::string(arg) + "'", std::cerr);
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.empty()) return usage_error("missing command", std::cerr);
  CommandIo io{std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1, env("COLORTERM"),
               env("NO_COLOR")};
  return run_palette_command(operands[0], std::span(operands).subspan(1), io);
}

int run() {
  // Declared in the order they are needed; destroyed the other way round:
  // standard output's last bytes go out, then the terminal is given back,
  // then the signals are put back, while the run they report to still exists.
  Runtime rt;
  SignalHandling signals(rt.brk);
  PosixProcess process;
  PosixStreams streams;
  std::unique_ptr<PosixTerminal> terminal = open_posix_terminal(streams.stdout_is_console());

  DevicePrinter printer;
  rt.host = Host{terminal.get(), terminal.get(), &streams, &process, &printer};
  streams.on_interrupt = [&rt] { poll_break(rt); };
  terminal->set_input_signal_flag(&rt.brk.event_waiting);
  describe_wizard_module(rt);

  PosixFiles host_files;
  // A signal can end a run whose device stopped taking bytes.
  host_files.on_interrupt = [&rt] { poll_break(rt); };
  FileServices fs(rt, host_files);
  register_device_kinds(fs);  // the device kinds exist before the entry runs

  Console con(rt, fs);
  connect_console(con);
  connect_file_services(fs);

  return run_to_end(rt, [&] {
    start_program(rt);
    run_wizard(con, fs);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return run_command(argc, argv);
  return run();
}
