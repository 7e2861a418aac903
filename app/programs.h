// The ways a run goes: the wizard's dialogue on the console, and the palette
// program written straight from the command line. Each returns the exit code.
#pragma once

#include <string_view>

#include "app/command_line.h"

namespace teinvox {

// The dialogue, in the terminal or with redirected streams.
int run_wizard_program();

// new -o NAME COLOUR...: the wizard's own file for these answers, without
// the dialogue and without the terminal. A failure of the file is one line
// on standard error and the error's number as exit code.
int run_new_command(const CommandLine& command);

// "teinvox: " and the line on standard error.
void tell_stderr(std::string_view line);

}  // namespace teinvox
