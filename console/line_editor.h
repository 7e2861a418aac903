// The line editor: one answer line typed and edited on the console (or read
// from a redirected standard input), from the cursor position on.
#pragma once

#include <string>

namespace teinvox {

struct Console;

inline constexpr std::size_t kMaxInputLine = 255;

// Returns the accepted line (0 to 255 bytes). The cursor is left where it
// stood when Enter was pressed, hidden. Ctrl-C and Ctrl+Break end the run
// with the break; the end of a redirected standard input with error 62.
std::string edit_line(Console& con);
// The same into `line` (cleared first), whose room is used again from one
// answer to the next.
void edit_line(Console& con, std::string& line);

// Row 25 while the function-key row is on: each key's number, its (empty)
// label and a blank, 8 columns a key.
std::string function_key_row_text();

}  // namespace teinvox
