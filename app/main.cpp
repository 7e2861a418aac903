// Process entry: builds the POSIX host, lets the services register their run
// hooks in order (console, files, break keys), starts the run and the wizard.
#include <memory>

#include "console/console.h"
#include "console/screen.h"
#include "console/terminal/cp850.h"
#include "console/terminal/posix_terminal.h"
#include "files/channel.h"
#include "files/files.h"
#include "files/posix_files.h"
#include "runtime/break_keys.h"
#include "runtime/posix_host.h"
#include "runtime/run_state.h"
#include "wizard/dialogue.h"

using namespace teinvox;

int main() {
  PosixStreams streams;
  PosixProcess process;
  std::unique_ptr<PosixTerminal> terminal = open_posix_terminal(streams.stdout_is_console());
  // The terminal is put back however the run ends, refusals included.
  process.add_exit_restorer([&terminal] { terminal->give_back(); });
  // Run first (last added): what standard output still holds goes out, and
  // a regular-file input is left just after the last byte used.
  process.add_exit_restorer([&streams] {
    streams.flush_stdout();
    streams.give_back_stdin();
  });

  Runtime rt;
  rt.host = Host{terminal.get(), terminal.get(), &streams, &process};
  streams.on_interrupt = [&rt] { poll_break(rt); };
  install_signal_handlers(rt.brk);
  terminal->set_input_signal_flag(&rt.brk.event_waiting);
  describe_wizard_module(rt);

  PosixFiles host_files;
  // A signal can end a run whose device stopped taking bytes.
  host_files.on_interrupt = [&rt] { poll_break(rt); };
  FileServices fs(rt, host_files);
  register_device_kinds(fs);  // the device kinds exist before the entry runs
  // Host file names are UTF-8; the typed names are code page 850.
  fs.host_spelling = [](std::string_view name) { return cp850::name_to_utf8(name); };
  fs.dos_spelling = [](std::string_view name) { return cp850::name_from_utf8(name); };

  Console con(rt, fs);
  register_console_hooks(con);
  register_file_hooks(fs);
  register_break_hooks(rt);

  start_program(rt);
  run_wizard(con, fs);
}
