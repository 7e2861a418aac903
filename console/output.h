// Where the console's output goes: the screen model, or a standard output
// that is not the console, with the printer echo; and the line editor's
// echo, which only the screen gets.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_services.h"

namespace teinvox {

// Three ways a character goes out, each with its own name:
// output_*: the console's output, to standard output when it is not the
// console, else on the screen model; with the printer echo.
void output_char(Console& con, std::uint8_t b);
void output_text(Console& con, std::string_view text);
void output_new_line(Console& con);
// show_*: on the screen model whatever standard output is (the run-time's
// own text); with the printer echo.
void show_char(Console& con, std::uint8_t b);
void show_new_line(Console& con);
// The line editor's echo of a typed character: on the screen model, never
// to the printer; nowhere when both standard streams are redirected.
void echo_typed_char(Console& con, std::uint8_t b);
// Hands the image to the display when it changed since the last refresh,
// and the printer what it was given since its last flush. The check is
// inline: most calls find nothing to do.
void refresh_changes(Console& con);
inline void refresh_screen(Console& con) {
  if (con.screen.dirty || con.printer_queued) refresh_changes(con);
}
void ring_bell(Console& con);
// Column that the fitting rule of channel 0 counts from: the stream's when
// standard output is not the console, else the screen cursor's (1..81).
int output_column(const Console& con);

}  // namespace teinvox
