// The wizard: one straight dialogue from the first screen to the file.
#pragma once

#include <cstdint>
#include <string_view>

namespace teinvox {

struct Console;
struct FileServices;

// Runs the whole dialogue and ends the run (end_program or a run-time error);
// it never returns.
[[noreturn]] void run_wizard(Console& con, FileServices& fs);

// Prints a text roughly centred on an 80-column row.
void print_centred(Console& con, std::string_view text, std::int16_t row);

// The wizard module's line table: line 1 at the colour-count question.
void describe_wizard_module(struct Runtime& rt);

}  // namespace teinvox
