// Process entry: reads the command line, then runs the wizard or the command
// asked for, or says what is wrong with the command line. Every way returns
// its exit code here.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/programs.h"
#include "console/terminal/charset.h"
#include "preview/commands.h"

using namespace teinvox;

namespace {

// --help and --version: 1 when standard output refuses the text.
int print_stdout(std::string_view text) { return write_fd(STDOUT_FILENO, text) ? 0 : 1; }

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// show and export: they never touch the terminal's modes.
int run_palette(const CommandLine& command) {
  std::vector<std::string_view> operands(command.operands.begin(), command.operands.end());
  CommandIo io{std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1, env("COLORTERM"), env("NO_COLOR")};
  return run_palette_command(command.command, operands, io);
}

}  // namespace

int main(int argc, char** argv) {
  // The terminal's character set, and the arguments as UTF-8 in it.
  const std::unique_ptr<TerminalCharset> charset = TerminalCharset::open(locale_codeset());
  std::vector<std::string> args(argv + 1, argv + argc);
  if (charset)
    for (std::string& arg : args) arg = charset->to_utf8(arg);
  const CommandLine command = parse_command_line(args);
  switch (command.kind) {
    case CommandKind::kWizard:
      return run_wizard_program(charset.get());
    case CommandKind::kHelp:
      return print_stdout(usage_text());
    case CommandKind::kVersion:
      return print_stdout(version_text());
    case CommandKind::kNew:
      return run_new_command(command, charset.get());
    case CommandKind::kPalette:
      return run_palette(command);
    case CommandKind::kUsageError:
      break;
  }
  tell_stderr(command.error + "\nTry 'teinvox --help'.", charset.get());
  return kUsageExit;
}
