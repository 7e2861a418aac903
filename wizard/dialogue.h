// The wizard: one straight dialogue from the first screen to the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace teinvox {

struct Console;
struct FileServices;

// Runs the whole dialogue: returns at its end, where the run's boundary
// (run_to_end) ends the program; a run-time error ends the run from within.
void run_wizard(Console& con, FileServices& fs);

// The file name the wizard opens for a typed answer: ".bas" appended unless
// the answer ends in exactly ".bas" (nothing else is done to it).
std::string source_file_name(std::string_view answer);

// Opens the named file or device on channel 1, writes the palette program
// for the colours at colour_list[1..count] into it and closes it. A failure
// of the file is a run-time error.
void write_palette_file(Console& con, FileServices& fs, std::string_view name, std::int16_t count,
                        std::span<const std::int16_t> colour_list);

// Prints a text roughly centred on an 80-column row.
void print_centred(Console& con, std::string_view text, std::int16_t row);

// The wizard module's line table: line 1 at the colour-count question.
void describe_wizard_module(struct Runtime& rt);

}  // namespace teinvox
