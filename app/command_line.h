// The command line: what the user asked for, or what is wrong with it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "preview/commands.h"

namespace teinvox {

enum class CommandKind : std::uint8_t {
  kWizard,      // no arguments: the dialogue
  kHelp,        // -h, --help
  kVersion,     // -V, --version
  kNew,         // new -o NAME COLOUR...
  kPalette,     // show FILE, export FILE OUT: `command` and `operands`
  kUsageError,  // see `error`
};

// --preview=WHEN: the palette beside the wizard's screen where the terminal
// has room for it (auto), or never.
enum class PreviewWhen : std::uint8_t { kAuto, kNever };

struct CommandLine {
  CommandKind kind = CommandKind::kWizard;
  std::optional<PreviewWhen> preview;  // wizard: --preview as given
  std::string output;                 // new: NAME in code page 850
  std::vector<std::int16_t> colours;  // new: the colour codes in order
  std::string command;                // kPalette: show or export
  std::vector<std::string> operands;  // kPalette: as given, options taken out
  PaletteOptions palette;             // kPalette: the options given
  std::string error;                  // kUsageError: one line, without the program's name
};

// The arguments after the program's name, in UTF-8. Nothing is printed.
CommandLine parse_command_line(std::span<const std::string> args);

// Whether the wizard shows the palette: --preview when given, else
// TEINVOX_PREVIEW (its value `never` turns it off; any other is auto).
bool preview_wanted(const CommandLine& command, std::string_view env_value);

// The text of --help, and the line of --version (each ending in a line end).
std::string_view usage_text();
std::string version_text();

}  // namespace teinvox
