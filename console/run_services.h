// The services of one run, wired together once for every way a run goes
// (the wizard, `new`, the tests' runs): the file services on the host's
// files with the device kinds registered, and the console on them; both
// take part in the run, and the console is the screen of SCRN:.
#pragma once

#include "console/console_hooks.h"
#include "console/console_services.h"
#include "files/channel.h"
#include "files/host_files.h"
#include "runtime/run_state.h"

namespace teinvox {

struct RunServices {
  RunServices(Runtime& rt, HostFiles& files);
  RunServices(const RunServices&) = delete;
  RunServices& operator=(const RunServices&) = delete;

  FileServices fs;
  Console con;
  ConsoleHooks hooks;  // con's part in the run
};

}  // namespace teinvox
