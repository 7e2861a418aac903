// The ways a run goes: the wizard's dialogue on the console, and the palette
// program written straight from the command line. Each returns the exit code.
#pragma once

#include <string_view>

#include "app/command_line.h"
#include "host/charset.h"

namespace teinvox {

// The dialogue, in the terminal or with redirected streams. `charset` is the
// terminal's character set (nullptr: UTF-8); with `preview`, the palette is
// shown beside the screen where the terminal has room for it.
int run_wizard_program(TerminalCharset* charset, bool preview);

// new -o NAME COLOUR...: the wizard's own file for these answers, without
// the dialogue and without the terminal. A failure of the file is one line
// on standard error and the error's number as exit code.
int run_new_command(const CommandLine& command, const TerminalCharset* charset);

// "teinvox: " and the UTF-8 line on standard error, in `charset` when there
// is one.
void tell_stderr(std::string_view line, const TerminalCharset* charset);

}  // namespace teinvox
