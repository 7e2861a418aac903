// The console services' record: the screen model, the columns of the
// streams and the printer, the number texts of print_item, the palette
// panel's display; and the palette shown beside the screen.
#pragma once

#include <cstdint>
#include <span>

#include "console/number_text.h"
#include "console/palette_panel.h"
#include "console/screen.h"
#include "runtime/run_state.h"

namespace teinvox {

struct FileServices;

// The console services' state, which print_item, read_input and the
// console's part in the run (console/console_hooks.h) work on.
struct Console {
  Console(Runtime& runtime, FileServices& files) : rt(runtime), fs(files) {}

  Runtime& rt;
  FileServices& fs;
  ScreenModel screen;
  // Column of the next byte on a standard output that is not the console.
  int stream_column = 1;
  // Redirected input: the last line ended with CR, so an LF right after it
  // belongs to that line end.
  bool skip_lf = false;
  int printer_column = 0;  // characters on the printer's current line
  bool printer_queued = false;  // bytes given to the printer since its last flush
  SingleTextCache single_texts;  // the number texts of print_item
  // The display that shows the palette beside the screen (none: no panel).
  PaletteDisplay* palette_display = nullptr;
};

// Whether the palette is shown beside the screen: a display that draws it,
// and standard output on the screen.
inline bool palette_shown(const Console& con) { return con.palette_display && !con.rt.stdout_redirected; }
// Hands the display the count and the colours given so far (colours[1..given];
// nothing when the palette is not shown).
void show_palette(Console& con, std::int16_t count, std::span<const std::int16_t> colours, std::int16_t given);

}  // namespace teinvox
